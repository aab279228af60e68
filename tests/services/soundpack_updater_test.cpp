// The sound pack's update rounds against nginx: the schedule, the lock held by another process,
// a hostile manifest with links planted in the pack, after which nothing outside the pack has
// changed, the cap on the pack's total size, and the removal of files a new manifest drops, which
// never leaves the pack either.
#include "audio/ogg_decode.h"
#include "http/file_manifest_updater.h"
#include "services/soundpack.h"
#include "services/tcp_http_transport.h"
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
    void publish(const std::vector<std::string>& names, int64_t listed_size = 4) {
        std::string manifest;
        for (const std::string& n : names)
            manifest += std::string(good_hash) + " " + std::to_string(listed_size) + " " + n + "\n";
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
        "esc\x1b[31m.ogg", // first, so that the log names it: control bytes shown escaped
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
    // The rest are counted, not named: one line for the whole manifest.
    EXPECT_EQ(text.find("Skipping file 'update_manifest.lst/a'."), std::string::npos);
    EXPECT_NE(text.find("Skipped 31 files of the manifest, 31 of them refused; the first 5 are "
                        "named above.\n"),
              std::string::npos)
        << text;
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

// Each file claims the most a sound may be; what the manifest lists may add up to the pack's cap
// and no more, so the files past it are refused.
TEST_F(SoundpackRound, ThePacksTotalSizeIsCapped) {
    const int64_t each = ogg_max_file_bytes;
    const int fitting = (int)(soundpack_max_pack_bytes / each);
    std::vector<std::string> names;
    for (int i = 0; i < fitting + 3; i++) {
        names.push_back("s" + std::to_string(i) + ".ogg");
        serve(names.back(), "good");
    }
    publish(names, each);
    log_capture log(1);
    soundpack_update_outcome outcome;
    soundpack_update_round(settings, &outcome);
    EXPECT_EQ(outcome, soundpack_update_outcome::updated) << log.text();
    EXPECT_EQ(read_file(pack + "/" + names[(size_t)fitting - 1]), "good");
    for (int i = fitting; i < fitting + 3; i++)
        EXPECT_EQ(file_size(pack + "/" + names[(size_t)i]), -1) << names[(size_t)i];
    EXPECT_NE(log.text().find("Refused file: the manifest's files would pass their size limit.\n"),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("Skipped 3 files of the manifest, 3 of them refused"),
              std::string::npos);
}

TEST_F(SoundpackRound, FilesTheManifestDropsAreRemovedWithinThePackOnly) {
    const std::vector<std::string> first = {"keep.ogg", "deep/b.ogg",   "deep/er/c.ogg",
                                            "gone.ogg", "linked/d.ogg", "mine.ogg",
                                            "swap.ogg"};
    for (const std::string& n : first)
        serve(n, "GOOD");
    publish(first);
    soundpack_update_outcome outcome;
    soundpack_update_round(settings, &outcome);
    ASSERT_EQ(outcome, soundpack_update_outcome::updated);
    ASSERT_EQ(read_file(pack + "/linked/d.ogg"), "GOOD");

    // The player's own files: an excluded name and a custom override.
    write_file(pack + "/update_exclude.lst", "mine.ogg\n");
    ASSERT_EQ(mkdir((pack + "/custom").c_str(), 0700), 0);
    write_file(pack + "/custom/hit1.ogg", "player's");
    // Records the updater would never have written itself, added by hand.
    std::string manifest = read_file(pack + "/update_manifest.lst");
    for (const char* name : {"custom/hit1.ogg", "update_exclude.lst", "download.lck",
                             "../outside/target.ogg", "tmp/update.tmp"})
        manifest += std::string(good_hash) + "          4 " + name + "\n";
    write_file(pack + "/update_manifest.lst", manifest);
    // Links planted inside the pack, pointing outside it: a directory of the manifest and one
    // of its files. Outside, a file of the same name waits, and a link points into the pack.
    write_file(outside + "/d.ogg", "precious");
    write_file(outside + "/gone.ogg", "precious");
    run_capture({"rm", "-rf", pack + "/linked"}, {}, 5000);
    ASSERT_EQ(symlink(outside.c_str(), (pack + "/linked").c_str()), 0);
    unlink((pack + "/gone.ogg").c_str());
    ASSERT_EQ(symlink((outside + "/gone.ogg").c_str(), (pack + "/gone.ogg").c_str()), 0);
    ASSERT_EQ(symlink((pack + "/deep").c_str(), (outside + "/into").c_str()), 0);

    // The new manifest keeps one file.
    publish({"keep.ogg"});
    const auto before = snapshot(home.path(), pack);
    log_capture log(1);
    soundpack_update_round(settings, &outcome);
    EXPECT_EQ(outcome, soundpack_update_outcome::updated) << log.text();
    EXPECT_NE(log.text().find("Removed 3 files the manifest no longer lists.\n"), std::string::npos)
        << log.text();
    EXPECT_EQ(snapshot(home.path(), pack), before) << "nothing outside the pack changed";
    EXPECT_EQ(read_file(pack + "/keep.ogg"), "GOOD");
    for (const char* removed : {"deep/b.ogg", "deep/er/c.ogg", "deep", "swap.ogg"})
        EXPECT_EQ(file_size(pack + "/" + removed), -1) << removed;
    EXPECT_EQ(read_file(pack + "/mine.ogg"), "GOOD");
    EXPECT_EQ(read_file(pack + "/custom/hit1.ogg"), "player's");
    EXPECT_EQ(read_file(pack + "/update_exclude.lst"), "mine.ogg\n");
    struct stat info;
    for (const char* link : {"linked", "gone.ogg"}) {
        ASSERT_EQ(lstat((pack + "/" + link).c_str(), &info), 0) << link;
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link << ": a link is left where it is";
    }
    manifest = read_file(pack + "/update_manifest.lst");
    EXPECT_NE(manifest.find(" keep.ogg\n"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(" mine.ogg\n"), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find("deep/"), std::string::npos) << manifest;
}

// A link planted between the manifest's load and the removal: the walk beneath the pack stops at
// it, so nothing behind it is removed.
TEST_F(SoundpackRound, RemovalNeverFollowsALinkPlantedDuringTheRound) {
    ASSERT_EQ(mkdir(pack.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((pack + "/dir").c_str(), 0700), 0);
    write_file(pack + "/dir/a.ogg", "GOOD");
    write_file(pack + "/b.ogg", "GOOD");
    write_file(pack + "/update_manifest.lst",
               std::string(good_hash) + " 4 dir/a.ogg\n" + good_hash + " 4 b.ogg\n");
    write_file(outside + "/a.ogg", "precious");
    write_file(outside + "/b.ogg", "precious");
    tcp_http_transport transport;
    file_manifest_updater u(transport);
    ASSERT_EQ(u.set_destination(pack.c_str()), 1);
    ASSERT_EQ(u.load_manifest((pack + "/update_manifest.lst").c_str()), 1);
    ASSERT_EQ(u.local_manifest().count(), 2);

    run_capture({"rm", "-rf", pack + "/dir"}, {}, 5000);
    ASSERT_EQ(symlink(outside.c_str(), (pack + "/dir").c_str()), 0);
    unlink((pack + "/b.ogg").c_str());
    ASSERT_EQ(symlink((outside + "/b.ogg").c_str(), (pack + "/b.ogg").c_str()), 0);
    manifest_entry* remote = manifest_entry_create("other.ogg", good_hash, 4);
    u.select_updates(remote, nullptr, 0);
    const auto before = snapshot(home.path(), pack);
    EXPECT_EQ(u.remove_dropped_files(), 0);
    manifest_entry_free_list(remote);
    EXPECT_EQ(snapshot(home.path(), pack), before);
    EXPECT_EQ(read_file(outside + "/a.ogg"), "precious");
    EXPECT_EQ(read_file(outside + "/b.ogg"), "precious");
    EXPECT_EQ(u.local_manifest().count(), 0) << "records of files no longer ours are dropped";
}

} // namespace
