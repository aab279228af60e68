// kestrel-sim: a Mire Vale game server simulator for Kestrel's tests and demos.
#include "sim/sim_log.h"
#include "sim/sim_server.h"
#include "sim/sim_sound_service.h"
#include "sim/sim_world.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// This is the highest TCP port; 0 is accepted as well and lets the system pick one.
constexpr int max_port = 65535;
// Enough for any benchmark; keeps a typo from streaming for hours.
constexpr long max_flood_mb = 4096;

const char* const usage_text =
    "Usage: kestrel-sim [options]\n"
    "A Mire Vale game server simulator for testing and demonstrating Kestrel.\n"
    "It listens for TLS connections on 127.0.0.1 only and serves one client at a time.\n"
    "\n"
    "  --port N         port to listen on (default 3102); 0 picks a free port.\n"
    "                   The port in use is printed as \"listening 127.0.0.1 PORT\".\n"
    "  --record FILE    append every line received from the client (the greeting too)\n"
    "                   to FILE, one per line, flushed at once\n"
    "  --scenario NAME  what happens after the greeting:\n"
    "                     play       log in with a name and password prompt, then play (default)\n"
    "                     autologin  log in at once as --name, then play\n"
    "                     tags       autologin, then one of every tagged message, then play\n"
    "                     flood      autologin, then --flood-mb megabytes of colored text and\n"
    "                                tags, then play\n"
    "                     quiet      autologin, then nothing unasked: no game clock, no\n"
    "                                channel talk; pings and commands are still answered\n"
    "  --name NAME      character name of the autologin scenarios (default Tester)\n"
    "  --flood-mb N     megabytes (MiB) the flood scenario sends (default 1)\n"
    "  --minute N       stop the game clock at minute N of the day (0..1439), so the\n"
    "                   sky and the clock look the same in every run\n"
    "  --sound-port N   also serve the sound pack over HTTP on 127.0.0.1 port N\n"
    "                   (0 picks a free port, named on standard error)\n"
    "  --sound-dir DIR  the site served: DIR/soundpack/ holds the manifest and the\n"
    "                   sounds (default: the pack made when the simulator was built)\n"
    "  --help           show this text\n"
    "\n"
    "Commands while playing include look, the directions, who, score, kill, chat and quit;\n"
    "type help in the game for the full list.\n";

// Accepts only a whole decimal number within low..high. Empty text, trailing characters such as
// "12x" and values strtol cannot hold (errno set) all fail, and *value is written only on success.
// Leading blanks and a sign still pass, as strtol allows.
bool parse_long(const char* text, long low, long high, long* value) {
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// Exit status 2 marks a usage error, apart from the 1 of a broken world or sound service. A
// missing value, as when the option is the last argument, is shown as ''.
int bad_usage(const char* what, const char* value) {
    fprintf(stderr, "kestrel-sim: %s '%s' (kestrel-sim --help lists the options)\n", what,
            value ? value : "");
    return 2;
}

} // namespace

#ifndef KESTREL_SIM_SOUND_SITE
// The default of --sound-dir when the build does not define one.
#define KESTREL_SIM_SOUND_SITE "sound_site"
#endif

int main(int argc, char** argv) {
    sim::server_settings settings;
    // -1 means no sound service; any value given by --sound-port, 0 included, starts one.
    long sound_port = -1;
    std::string sound_dir = KESTREL_SIM_SOUND_SITE;
    // This overrides the game_settings default of 0, so the flood scenario sends 1 MiB unless
    // --flood-mb says otherwise.
    settings.game.flood_mb = 1;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        // The option's value is the next argument, or null when the option is last. Each branch
        // that uses the value skips it with i++ only after accepting it, so a rejected value ends
        // the program instead.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long number = 0;
        if (option == "--help" || option == "-h") {
            // Help goes to standard output with status 0, and any options after it are ignored.
            fputs(usage_text, stdout);
            return 0;
        } else if (option == "--port") {
            if (!parse_long(value, 0, max_port, &number))
                return bad_usage("bad port", value);
            settings.port = (int)number;
            i++;
        } else if (option == "--record") {
            if (!value || !*value)
                return bad_usage("missing record file", value);
            settings.record_path = value;
            i++;
        } else if (option == "--scenario") {
            // A missing value becomes "" and falls through to the unknown-scenario error.
            std::string name = value ? value : "";
            if (name == "play")
                settings.game.kind = sim::scenario::play;
            else if (name == "autologin")
                settings.game.kind = sim::scenario::autologin;
            else if (name == "tags")
                settings.game.kind = sim::scenario::tags;
            else if (name == "flood")
                settings.game.kind = sim::scenario::flood;
            else if (name == "quiet")
                settings.game.kind = sim::scenario::quiet;
            else
                return bad_usage("unknown scenario", value);
            i++;
        } else if (option == "--name") {
            // The name must be non-empty and hold neither ';' nor a newline, the bytes the wire
            // framing gives meaning to.
            if (!value || !*value || strchr(value, ';') || strchr(value, '\n'))
                return bad_usage("bad name", value);
            settings.game.autologin_name = value;
            i++;
        } else if (option == "--flood-mb") {
            if (!parse_long(value, 0, max_flood_mb, &number))
                return bad_usage("bad flood size", value);
            settings.game.flood_mb = (int)number;
            i++;
        } else if (option == "--minute") {
            if (!parse_long(value, 0, 1439, &number))
                return bad_usage("bad minute", value);
            settings.game.fixed_minute = (int)number;
            i++;
        } else if (option == "--sound-port") {
            if (!parse_long(value, 0, max_port, &sound_port))
                return bad_usage("bad sound port", value);
            i++;
        } else if (option == "--sound-dir") {
            if (!value || !*value)
                return bad_usage("missing sound directory", value);
            sound_dir = value;
            i++;
        } else {
            // Repeated options are allowed and the last one wins. Anything not listed, including a
            // stray extra value as in "--port 5 7", stops here.
            return bad_usage("unknown option", argv[i]);
        }
    }

    std::string faults;
    // The world is checked before any socket opens. A non-zero result prints the text left in
    // faults and ends the program with status 1.
    if (sim::check_world(&faults) != 0) {
        fprintf(stderr, "kestrel-sim: the world is inconsistent:\n%s", faults.c_str());
        return 1;
    }
    // Listening before the game port is announced, so whoever waits for that line finds both.
    if (sound_port >= 0 && sim::start_sound_service((int)sound_port, sound_dir) < 0)
        return 1;
    // The result of run_server becomes the exit status.
    return sim::run_server(settings);
}
