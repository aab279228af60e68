// What a text control asks of the display that owns it (scrolling and follow/hold).
#pragma once

class text_owner {
  public:
    virtual ~text_owner() = default;
    virtual void hold_if_following() = 0;
    virtual void follow_if_held() = 0;
    virtual void scroll_up(int lines) = 0;
    virtual void scroll_down(int lines) = 0;
};
