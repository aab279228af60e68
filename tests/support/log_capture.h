// Test helper: points the debug log at a private file and reads back what a test wrote to it.
#pragma once

#include <string>

// Routes the debug log to a file of this test process (once) at the given verbosity and
// remembers its current end; text() returns everything logged since then.
class log_capture {
  public:
    explicit log_capture(int level = 3);
    std::string text() const;

  private:
    long start;
};
