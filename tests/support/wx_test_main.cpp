// gtest main for display tests: a private Xvfb and an initialised toolkit for the whole binary.
#include "tests/support/xvfb.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

namespace {

// A failed toolkit assertion would otherwise open a modal dialog and hang the test.
void fail_on_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data()
        << " " << msg.utf8_str().data();
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (test discovery) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

#ifdef KESTREL_TEST_FONTCONFIG
    // Glyphs from the tree's pinned fonts, not from whatever the machine prefers for monospace,
    // unless the caller chose a font setup of its own. Set before the toolkit first asks
    // fontconfig for anything.
    setenv("FONTCONFIG_FILE", KESTREL_TEST_FONTCONFIG, 0);
#endif
    std::unique_ptr<test_support::xvfb_server> x(new test_support::xvfb_server);
    if (!x->ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", x->display_name().c_str(), 1);
    // A plain application object: the tests build the windows they need themselves.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "the toolkit did not start on %s\n", x->display_name().c_str());
        return 1;
    }
    wxSetAssertHandler(fail_on_assert);
    int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
