#pragma once

namespace ui {

// Qt runs timers inside modal dialogs, so a tick could start while a procedure waits for an answer.
// Every procedure started by the user or a timer holds a Scope; a tick that arrives while one is
// held, or after the program has ended, does nothing. No two pieces of work ever overlap.
class OneThread {
public:
    class Scope {
    public:
        explicit Scope(OneThread& guard) : guard_(guard) { ++guard_.depth_; }
        ~Scope() { --guard_.depth_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        OneThread& guard_;
    };

    bool busy() const { return depth_ > 0 || stopped_; }
    bool stopped() const { return stopped_; }
    // The program has ended: nothing runs any more.
    void stop() { stopped_ = true; }

private:
    int depth_ = 0;
    bool stopped_ = false;
};

} // namespace ui
