#pragma once

namespace app {

// Owns the services and the seven screens.
class Program {
public:
    int run();
};

} // namespace app
