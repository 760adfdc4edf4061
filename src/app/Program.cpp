#include "app/Program.h"

namespace app {

int Program::run()
{
    return 0;
}

} // namespace app
