// The sound pack's update rounds against nginx: the schedule, the lock held by another process,
// and a hostile manifest with links planted in the pack, after which nothing outside the pack
// has changed.
#include "services/soundpack.h"
#include "tests/http/gzip_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/nginx_server.h"
#include "tests/support/process.h"
#include "util/directories.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <map>
#include <openssl/evp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace test_support;

namespace {

constexpr const char* good_hash = "0123456789abcdef01234567";

std::string sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; i++) {
        snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// Every path under root except those under skip: regular files by sha256, links by target,
// directories by name.
std::map<std::string, std::string> snapshot(const std::string& root, const std::string& skip) {
    static std::map<std::string, std::string>* out;
    static const std::string* skipped;
    std::map<std::string, std::string> result;
    out = &result;
    skipped = &skip;
    nftw(
        root.c_str(),
        [](const char* path, const struct stat* info, int type, FTW*) {
            const std::string p = path;
            if (p == *skipped || p.rfind(*skipped + "/", 0) == 0)
                return 0;
            if (type == FTW_SL || type == FTW_SLN) {
                char target[4096];
                const ssize_t n = readlink(path, target, sizeof target - 1);
                (*out)[p] = "link " + std::string(target, n > 0 ? (size_t)n : 0);
            } else if (S_ISREG(info->st_mode)) {
                (*out)[p] = "file " + sha256(read_file(p));
            } else {
                (*out)[p] = "other " + std::to_string(info->st_mode);
            }
            return 0;
        },
        32, FTW_PHYS);
    return result;
}

class SoundpackRound : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(web.ok()) << web.error();
        config = home.path() + "/.MireVale";
        pack = config + "/soundpack";
        outside = home.path() + "/outside";
        ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
        write_file(config + "/mire_vale.cfg", "<config/>\n");
        write_file(outside + "/target.ogg", "precious");
        settings.config_dir = config;
        settings.host = "127.0.0.1";
        settings.port = web.port();
    }

    // Serves body at /soundpack/name and lists it in the manifest under listed_name.
    void serve(const std::string& name, const std::string& body) {
        const std::string path = web.root() + "/soundpack/" + name;
        run_capture({"mkdir", "-p", path.substr(0, path.rfind('/'))}, {}, 5000);
        write_file(path, body);
    }
    void publish(const std::vector<std::string>& names) {
        std::string manifest;
        for (const std::string& n : names)
            manifest += std::string(good_hash) + " 4 " + n + "\n";
        write_file(web.root() + "/soundpack/file_manifest_audio.txt.gz", gzip_text(manifest));
    }

    nginx_server web;
    temp_dir home;
    std::string config, pack, outside;
    soundpack_update_settings settings;
};

TEST_F(SoundpackRound, Schedule) {
    EXPECT_EQ(settings.first_delay_ms, 3000);
    serve("combat/hit1.ogg", "good");
    publish({"combat/hit1.ogg"});
    soundpack_update_outcome outcome;
    log_capture log(3);
    EXPECT_EQ(soundpack_update_round(settings, &outcome), 6 * 3600 * 1000);
    EXPECT_EQ(outcome, soundpack_update_outcome::updated);
    EXPECT_EQ(read_file(pack + "/combat/hit1.ogg"), "good");
    EXPECT_NE(log.text().find("1/1 files successfully updated.\n"
                              "Soundpack update success, sleeping six hours.\n"),
              std::string::npos)
        << log.text();

    // No web server: ten minutes.
    settings.port = free_loopback_port();
    EXPECT_EQ(soundpack_update_round(settings, &outcome), 10 * 60 * 1000);
    EXPECT_EQ(outcome, soundpack_update_outcome::failed);
    EXPECT_NE(log.text().find("Soundpack update failed?  Trying again in ten minutes.\n"),
              std::string::npos);

    // A file where the pack directory belongs.
    temp_dir other;
    write_file(other.path() + "/soundpack", "not a directory");
    settings.config_dir = other.path();
    EXPECT_EQ(soundpack_update_round(settings, &outcome), 10 * 60 * 1000);
    EXPECT_EQ(outcome, soundpack_update_outcome::no_directory);
    EXPECT_NE(
        log.text().find("Unable to create soundpack directory '" + other.path() + "/soundpack'.\n"),
        std::string::npos);
}

TEST_F(SoundpackRound, LockHeldByAnotherProcess) {
    ASSERT_EQ(mkdir(pack.c_str(), 0700), 0);
    serve("combat/hit1.ogg", "good");
    publish({"combat/hit1.ogg"});
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t holder = spawn({"python3", "-c",
                                "import fcntl, sys, time\n"
                                "f = open(sys.argv[1], 'a')\n"
                                "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                "print('locked', flush=True)\n"
                                "time.sleep(60)\n",
                                pack + "/download.lck"},
                               environment_with({}), "", out[1]);
    close(out[1]);
    ASSERT_GT(holder, 0);
    std::string line;
    ASSERT_TRUE(read_line(out[0], 10000, &line));
    ASSERT_EQ(line, "locked");

    log_capture log(2);
    soundpack_update_outcome outcome;
    EXPECT_EQ(soundpack_update_round(settings, &outcome), 10 * 60 * 1000);
    EXPECT_EQ(outcome, soundpack_update_outcome::busy);
    EXPECT_EQ(log.text(), "Soundpack update already in progress, doing nothing.\n");
    EXPECT_EQ(file_size(pack + "/combat/hit1.ogg"), -1);

    stop_process(holder);
    close(out[0]);
    EXPECT_EQ(soundpack_update_round(settings, &outcome), 6 * 3600 * 1000);
    EXPECT_EQ(read_file(pack + "/combat/hit1.ogg"), "good");
}

// The check that the pack is writable creates and removes a file of its own name in the pack: a
// manifest that made a directory of that name would fail the check of every later round.
TEST_F(SoundpackRound, TheWritabilityCheckKeepsItsNameAcrossRounds) {
    const std::string probe = writability_probe_name;
    serve(probe + "/a.ogg", "EVIL");
    serve("b.ogg", "GOOD");
    publish({probe + "/a.ogg", "b.ogg"});
    log_capture log(1);
    soundpack_update_outcome outcome;
    soundpack_update_round(settings, &outcome);
    EXPECT_EQ(outcome, soundpack_update_outcome::updated) << log.text();
    EXPECT_EQ(file_size(pack + "/" + probe), -1) << log.text();
    EXPECT_NE(log.text().find("Skipping file '" + probe + "/a.ogg'.\n"), std::string::npos)
        << log.text();

    serve("b.ogg", "NEW!");
    soundpack_update_round(settings, &outcome);
    EXPECT_EQ(outcome, soundpack_update_outcome::updated) << log.text();
}

TEST_F(SoundpackRound, HostileManifestChangesNothingOutsideThePack) {
    // Links planted in the pack, pointing outside it.
    ASSERT_EQ(mkdir(pack.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((pack + "/deep").c_str(), 0700), 0);
    ASSERT_EQ(symlink(outside.c_str(), (pack + "/linkdir").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (pack + "/deep/linkdir").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/target.ogg").c_str(), (pack + "/link.ogg").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/created.ogg").c_str(), (pack + "/dangling.ogg").c_str()), 0);
    ASSERT_EQ(symlink((config + "/mire_vale.cfg").c_str(), (pack + "/update_exclude.lst").c_str()),
              0);
    const std::string names[] = {
        "../escape.ogg",
        "../../escape.ogg",
        "a/../../escape.ogg",
        "a/b/../../../escape.ogg",
        "..",
        "a/..",
        "./x.ogg",
        "a/./x.ogg",
        "/" + outside.substr(1) + "/absolute.ogg",
        "//" + outside.substr(1) + "/absolute.ogg",
        "..\\escape.ogg",
        "a\\..\\..\\escape.ogg",
        "a//b.ogg",
        "trailing/",
        "ctl\x01.ogg",
        "esc\x1b[31m.ogg",
        "cr\rmid.ogg",
        "del\x7f.ogg",
        "tab\there.ogg",
        std::string(1100, 'n') + ".ogg",
        std::string(7000, 'm') + ".ogg",
        "update_manifest.lst",
        "update_manifest.lst/a",
        "update_manifest.lst.tmp-AAAAAA",
        "update_exclude.lst",
        "download.lck",
        "tmp/update.tmp",
        "tmp",
        "custom/hit1.ogg",
        "custom",
        "xx-rw-test.qqq",
        "xx-rw-test.qqq/a.ogg",
        "linkdir/evil.ogg",
        "deep/linkdir/evil.ogg",
        "linkdir",
    };
    // Every name would find a body on the server if it were requested.
    write_file(web.root() + "/escape.ogg", "EVIL");
    for (const std::string n :
         {"linkdir/evil.ogg", "deep/linkdir/evil.ogg", "link.ogg", "dangling.ogg",
          "custom/hit1.ogg", "tmp/update.tmp", "good.ogg", "update_manifest.lst", "download.lck",
          "a/b.ogg", "x.ogg", "xx-rw-test.qqq", "xx-rw-test.qqq/a.ogg"})
        serve(n, n == "good.ogg" || n == "link.ogg" || n == "dangling.ogg" ? "GOOD" : "EVIL");
    std::vector<std::string> listed(std::begin(names), std::end(names));
    listed.push_back("link.ogg");     // replaces the link, never writes through it
    listed.push_back("dangling.ogg"); // the same for a link to nothing
    listed.push_back("good.ogg");
    publish(listed);
    ASSERT_GE(listed.size(), 30u);

    const auto before = snapshot(home.path(), pack);
    log_capture log(1);
    soundpack_update_outcome outcome;
    soundpack_update_round(settings, &outcome);
    EXPECT_EQ(outcome, soundpack_update_outcome::updated) << log.text();
    EXPECT_EQ(snapshot(home.path(), pack), before) << log.text();
    EXPECT_EQ(read_file(pack + "/good.ogg"), "GOOD");
    EXPECT_EQ(read_file(pack + "/link.ogg"), "GOOD");
    EXPECT_EQ(read_file(outside + "/target.ogg"), "precious");
    EXPECT_EQ(file_size(outside + "/created.ogg"), -1);
    EXPECT_EQ(file_size(outside + "/evil.ogg"), -1);
    const std::string text = log.text();
    EXPECT_NE(text.find("Skipping file '../escape.ogg'.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Skipping file 'esc\\x1B[31m.ogg'.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Skipping file 'update_manifest.lst/a'.\n"), std::string::npos);
    EXPECT_NE(text.find("Unable to update file 'linkdir/evil.ogg' - cannot create directory.\n"),
              std::string::npos);
    // The manifest records only what was installed.
    const std::string manifest = read_file(pack + "/update_manifest.lst");
    EXPECT_NE(manifest.find(" good.ogg\n"), std::string::npos);
    EXPECT_EQ(manifest.find("escape"), std::string::npos);
    EXPECT_EQ(manifest.find("evil"), std::string::npos);

    // A link where the temporary directory belongs stops the round before any download.
    run_capture({"rm", "-rf", pack + "/tmp"}, {}, 5000);
    ASSERT_EQ(symlink(outside.c_str(), (pack + "/tmp").c_str()), 0);
    unlink((pack + "/good.ogg").c_str());
    EXPECT_EQ(soundpack_update_round(settings, &outcome), 10 * 60 * 1000);
    EXPECT_EQ(outcome, soundpack_update_outcome::failed);
    EXPECT_EQ(snapshot(home.path(), pack), before);
}

} // namespace
