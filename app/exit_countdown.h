// The exit countdown: an exit request gives pending output a few ticks before the window goes.
#pragma once

class exit_countdown {
  public:
    // Ticks from the request to the end: at one tick left the window is destroyed, and a process
    // still running one tick later is ended.
    static constexpr int ticks_on_request = 10;

    enum class step { none, shut_down, force_exit };

    void request() { remaining_ticks = ticks_on_request; }
    int remaining() const { return remaining_ticks; }

    // Advances one tick and says what the tick must do. While a modal dialog is open the window
    // is not destroyed under it: the countdown stops short of that step until the dialog closes.
    step tick(bool dialog_open = false) {
        if (remaining_ticks <= 0)
            return step::none;
        if (dialog_open && remaining_ticks == 2)
            return step::none;
        remaining_ticks--;
        if (remaining_ticks == 0)
            return step::force_exit;
        if (remaining_ticks == 1)
            return step::shut_down;
        return step::none;
    }

  private:
    int remaining_ticks = 0;
};
