// The toolkit's complaints in a program's standard error, to compare a program's with what the
// toolkit prints on its own under the same display server (tests/e2e/toolkit_baseline.cpp).
#pragma once

#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace test_support {

// Each distinct critical message, without the program's name, process id and time
// ("(kestrel:4242): Gdk-CRITICAL **: 12:00:00.000: text" gives "Gdk-CRITICAL: text").
inline std::set<std::string> criticals(const std::string& output) {
    static const std::regex critical(R"(^\([^)]*\): (\S+)-CRITICAL \*\*: (?:[0-9:.]+: )?(.*)$)");
    std::set<std::string> found;
    std::istringstream lines(output);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_match(line, m, critical))
            found.insert(m[1].str() + "-CRITICAL: " + m[2].str());
    return found;
}

// The complaints in ours that are not in the toolkit's own.
inline std::set<std::string> beyond(const std::set<std::string>& ours,
                                    const std::set<std::string>& toolkit_own) {
    std::set<std::string> extra;
    for (const std::string& c : ours)
        if (!toolkit_own.count(c))
            extra.insert(c);
    return extra;
}

// One complaint a line, for a failure message.
inline std::string listed(const std::set<std::string>& items) {
    std::string s;
    for (const std::string& item : items)
        s += "  " + item + "\n";
    return s.empty() ? "  (none)\n" : s;
}

} // namespace test_support
