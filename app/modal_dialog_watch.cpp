// modal_dialog_watch: the open modal dialogs, innermost last.
#include "app/modal_dialog_watch.h"

#include <algorithm>

int modal_dialog_watch::Enter(wxDialog* dialog) {
    open.push_back(dialog);
    return wxID_NONE; // let it show
}

void modal_dialog_watch::Exit(wxDialog* dialog) {
    const auto it = std::find(open.rbegin(), open.rend(), dialog);
    if (it != open.rend())
        open.erase(std::next(it).base());
}
