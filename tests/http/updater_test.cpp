// The manifest updater against a real web server: a fresh install and a second run that fetches
// nothing, what changed and what is excluded, a failed download that keeps the old file, a
// manifest that cannot be saved, the periodic save's clock, a gzip bomb under a memory limit, and
// files a new manifest drops; and the selection alone: every refusal counted, few named.
#include "http/file_manifest_updater.h"
#include "http/remote_manifest_reader.h"
#include "services/tcp_http_transport.h"
#include "tests/http/gzip_text.h"
#include "tests/http/refusing_transport.h"
#include "tests/support/nginx_server.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace test_support;

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_TEST_ASAN 1
#endif

// A publisher's hash of a content: opaque to the client, 24 hexadecimal characters here.
std::string hash_of(const std::string& content) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : content)
        h = (h ^ c) * 1099511628211ull;
    char text[32];
    snprintf(text, sizeof text, "%016llx00000000", (unsigned long long)h);
    return text;
}

class Updater : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(web.ok()) << web.error();
        pack = home.path() + "/soundpack";
    }

    // Publishes files under /soundpack with a manifest listing them (and any extra lines).
    void publish(const std::map<std::string, std::string>& files, const std::string& extra = "",
                 const std::map<std::string, int>& listed_sizes = {}) {
        std::string manifest = "# published by the tests\n";
        for (const auto& f : files) {
            const std::string path = web.root() + "/soundpack/" + f.first;
            run_capture({"mkdir", "-p", path.substr(0, path.rfind('/'))}, {}, 5000);
            write_file(path, f.second);
            const auto size = listed_sizes.find(f.first);
            manifest +=
                hash_of(f.second) + " " +
                std::to_string(size == listed_sizes.end() ? (int)f.second.size() : size->second) +
                " " + f.first + "\n";
        }
        manifest += extra;
        write_file(web.root() + "/soundpack/file_manifest_audio.txt.gz", gzip_text(manifest));
    }

    // One run as the sound pack makes it; messages collects what the updater said.
    int run(int verbose = 0, double (*clock)() = nullptr,
            file_manifest_updater::file_progress_fn progress = nullptr) {
        messages.clear();
        tcp_http_transport transport;
        file_manifest_updater u(transport);
        u.verbose = verbose;
        u.port = web.port();
        u.user_data = &messages;
        u.message = [](void* user, const char* text) {
            ((std::vector<std::string>*)user)->push_back(text);
        };
        u.file_progress = progress;
        u.clock_seconds = clock;
        u.max_file_bytes = max_file;
        u.max_update_bytes = max_update;
        u.remove_dropped = remove_dropped;
        EXPECT_EQ(u.set_destination(pack.c_str()), 1);
        EXPECT_EQ(u.set_temporary_file((pack + "/tmp/update.tmp").c_str()), 1);
        u.load_manifest((pack + "/update_manifest.lst").c_str());
        u.load_exclude_list((pack + "/update_exclude.lst").c_str());
        const int code = u.run_update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz");
        updated = u.files_updated;
        to_update = u.files_to_update;
        return code;
    }

    bool said(const std::string& text) const {
        for (const std::string& m : messages)
            if (m == text)
                return true;
        return false;
    }
    std::string all_messages() const {
        std::string s;
        for (const std::string& m : messages)
            s += m + "\n";
        return s;
    }

    nginx_server web;
    temp_dir home;
    std::string pack;
    std::vector<std::string> messages;
    int updated = 0, to_update = 0;
    int64_t max_file = file_manifest_updater::default_max_file_bytes;
    int64_t max_update = file_manifest_updater::default_max_update_bytes;
    bool remove_dropped = false;
};

TEST_F(Updater, FreshInstallThenNothingToDo) {
    const std::map<std::string, std::string> files = {
        {"combat/hit1.ogg", "hit one"}, {"ambient/deep/a b.ogg", "spaced"}, {"top.ogg", "top"}};
    publish(files);
    ASSERT_EQ(run(), manifest_update_done) << all_messages();
    EXPECT_EQ(updated, 3);
    EXPECT_TRUE(said("3 files to update.")) << all_messages();
    for (const auto& f : files)
        EXPECT_EQ(read_file(pack + "/" + f.first), f.second) << f.first;
    // Newest first, in the saved format.
    const std::string manifest = read_file(pack + "/update_manifest.lst");
    EXPECT_NE(manifest.find("\n\n" + hash_of("top") + "          3 top.ogg\n"), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find(hash_of("hit one") + "          7 combat/hit1.ogg\n"),
              std::string::npos);
    struct stat info;
    ASSERT_EQ(stat((pack + "/ambient/deep").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_EQ(run(1), manifest_update_done);
    EXPECT_EQ(to_update, 0);
    EXPECT_TRUE(said("Everything appears to be up to date already.")) << all_messages();
    EXPECT_EQ(read_file(pack + "/update_manifest.lst"), manifest);
}

TEST_F(Updater, ChangedDeletedAndExcludedFiles) {
    publish({{"a.ogg", "aaaa"}, {"b.ogg", "bbbb"}, {"keep.ogg", "mine"}});
    ASSERT_EQ(run(), manifest_update_done);
    write_file(pack + "/update_exclude.lst", "# mine\n  keep.ogg\n\n");
    write_file(pack + "/keep.ogg", "my own version");
    unlink((pack + "/b.ogg").c_str());
    // Same hash, another size: updated. The deleted file comes back; the excluded one never.
    publish({{"a.ogg", "aaaa"}, {"b.ogg", "bbbb"}, {"keep.ogg", "theirs"}}, "",
            {{"a.ogg", 5}, {"keep.ogg", 6}});
    write_file(web.root() + "/soundpack/a.ogg", "aaaa5");
    ASSERT_EQ(run(1), manifest_update_done) << all_messages();
    EXPECT_TRUE(said("Skipping file 'keep.ogg'.")) << all_messages();
    EXPECT_TRUE(said("File 'b.ogg' missing, should update.")) << all_messages();
    EXPECT_TRUE(said("Expected        5, " + hash_of("aaaa"))) << all_messages();
    EXPECT_TRUE(said("Previous        4, " + hash_of("aaaa") + " - file 'a.ogg'"));
    EXPECT_EQ(updated, 2);
    EXPECT_EQ(read_file(pack + "/a.ogg"), "aaaa5");
    EXPECT_EQ(read_file(pack + "/b.ogg"), "bbbb");
    EXPECT_EQ(read_file(pack + "/keep.ogg"), "my own version");
}

// A manifest may not make one run write more than its limits: a file over the file limit is
// refused, and files past the run's total wait for a later run.
TEST_F(Updater, SizeLimitsOfOneRun) {
    publish({{"a.ogg", "aaaaaaaa"},
             {"big.ogg", std::string(20, 'g')},
             {"b.ogg", "bbbbbbbb"},
             {"c.ogg", "cccccccc"},
             {"d.ogg", "dddddddd"}},
            hash_of("x") + " 2147483647 huge.ogg\n");
    max_file = 10;
    max_update = 25;
    ASSERT_EQ(run(), manifest_update_done) << all_messages();
    EXPECT_EQ(updated, 3) << all_messages();
    for (const char* refused : {"big.ogg", "huge.ogg", "d.ogg"})
        EXPECT_TRUE(said(std::string("Skipping file '") + refused + "'.")) << refused;
    EXPECT_TRUE(said("Refused file: file larger than an update may write."));
    EXPECT_TRUE(said("Refused file: the update would pass its size limit."));
    EXPECT_EQ(file_size(pack + "/big.ogg"), -1);
    EXPECT_EQ(file_size(pack + "/d.ogg"), -1);
    // The next run takes what is left within its limit.
    ASSERT_EQ(run(), manifest_update_done);
    EXPECT_EQ(read_file(pack + "/d.ogg"), "dddddddd");
}

TEST_F(Updater, FailedDownloadKeepsTheOldFile) {
    publish({{"a.ogg", "version one"}, {"b.ogg", "bee"}});
    ASSERT_EQ(run(), manifest_update_done);
    const std::string manifest = read_file(pack + "/update_manifest.lst");
    // The new a.ogg is listed but larger than the server's copy says; b.ogg is gone from the
    // server. Neither replaces what is installed, and the manifest keeps the old records.
    unlink((web.root() + "/soundpack/b.ogg").c_str());
    publish({{"a.ogg", "version two, longer"}}, hash_of("new bee") + " 7 b.ogg\n", {{"a.ogg", 5}});
    ASSERT_EQ(run(), manifest_update_done) << all_messages();
    EXPECT_TRUE(said("Unable to update file 'a.ogg' - download failed.")) << all_messages();
    EXPECT_TRUE(said("Unable to update file 'b.ogg' - download failed.")) << all_messages();
    EXPECT_EQ(read_file(pack + "/a.ogg"), "version one");
    EXPECT_EQ(read_file(pack + "/b.ogg"), "bee");
    EXPECT_EQ(read_file(pack + "/update_manifest.lst"), manifest);
    EXPECT_EQ(file_size(pack + "/tmp/update.tmp"), -1);
    // The server down: the fetch fails with its code.
    unlink((web.root() + "/soundpack/file_manifest_audio.txt.gz").c_str());
    EXPECT_EQ(run(), manifest_update_fetch_failed);
    EXPECT_TRUE(said("Error fetching update file 'file_manifest_audio.txt.gz' from remote server, "
                     "aborting update."));
}

TEST_F(Updater, UnsavableManifestEndsTheRunNotTheProcess) {
    publish({{"a.ogg", "aaa"}, {"b.ogg", "bbb"}});
    ASSERT_EQ(mkdir(pack.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((pack + "/update_manifest.lst").c_str(), 0700), 0);
    EXPECT_EQ(run(), manifest_update_save_failed);
    EXPECT_TRUE(said("Error - unable to save manifest file.  Bailing out.")) << all_messages();
    // Still here; the next run tries again and the files it installed stay.
    EXPECT_EQ(run(), manifest_update_save_failed);
    EXPECT_EQ(read_file(pack + "/a.ogg"), "aaa");
    rmdir((pack + "/update_manifest.lst").c_str());
    EXPECT_EQ(run(), manifest_update_done);
    EXPECT_NE(read_file(pack + "/update_manifest.lst").find(" a.ogg\n"), std::string::npos);
}

// Files that arrive every six seconds: the manifest is saved once more than ten seconds have
// passed since the last save, not pushed back by every file.
double fake_now = 0;
double fake_clock() {
    return fake_now;
}
void six_seconds_per_file(void*, double received, double) {
    if (received == 0)
        fake_now += 6;
}

TEST_F(Updater, PeriodicSaveDuringASteadyTrickle) {
    publish({{"1.ogg", "one"}, {"2.ogg", "two"}, {"3.ogg", "three"}, {"4.ogg", "four"}});
    fake_now = 0;
    ASSERT_EQ(run(1, fake_clock, six_seconds_per_file), manifest_update_done) << all_messages();
    int periodic = 0;
    for (const std::string& m : messages)
        periodic += m == "Saving file manifest.";
    // Saved as the second and the fourth file start (12 and 24 seconds in).
    EXPECT_EQ(periodic, 2) << all_messages();
    EXPECT_TRUE(said("Saving file manifest due to completion."));
}

TEST_F(Updater, GzipBombUnderAMemoryLimit) {
#ifdef KESTREL_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit allows";
#else
    // A quarter of a gigabyte of text in a few hundred kilobytes, and a manifest of far too many
    // short lines.
    write_file(web.root() + "/soundpack/zeros.txt.gz", gzip_repeated('0', 256u << 20));
    std::string lines;
    for (int i = 0; i < 300000; i++)
        lines += "0123456789 1 f" + std::to_string(i) + "\n";
    write_file(web.root() + "/soundpack/lines.txt.gz", gzip_text(lines));
    for (const char* name : {"zeros.txt.gz", "lines.txt.gz"}) {
        const pid_t child = fork();
        if (child == 0) {
            // ulimit -v: a little room above what the process holds now.
            rlimit limit = {(rlim_t)512 << 20, (rlim_t)512 << 20};
            setrlimit(RLIMIT_AS, &limit);
            tcp_http_transport transport;
            file_manifest_updater u(transport);
            u.port = web.port();
            u.set_destination(pack.c_str());
            u.set_temporary_file((pack + "/tmp/update.tmp").c_str());
            u.load_manifest((pack + "/update_manifest.lst").c_str());
            _exit(u.run_update("127.0.0.1", "/soundpack", name));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << name << " status " << status;
        EXPECT_EQ(WEXITSTATUS(status), manifest_update_fetch_failed) << name;
    }
#endif
}

TEST_F(Updater, FilesTheManifestDropsAreRemovedAfterAGoodRun) {
    publish({{"a.ogg", "aaa"}, {"deep/er/b.ogg", "bbb"}, {"deep/c.ogg", "ccc"}, {"mine.ogg", "m"}});
    ASSERT_EQ(run(), manifest_update_done);
    write_file(pack + "/update_exclude.lst", "mine.ogg\n");
    remove_dropped = true;

    // The server fails: nothing is removed.
    unlink((web.root() + "/soundpack/file_manifest_audio.txt.gz").c_str());
    EXPECT_EQ(run(), manifest_update_fetch_failed);
    // A manifest that lists nothing is taken for a broken one.
    write_file(web.root() + "/soundpack/file_manifest_audio.txt.gz", gzip_text("# empty\n"));
    ASSERT_EQ(run(), manifest_update_done);
    EXPECT_EQ(read_file(pack + "/deep/er/b.ogg"), "bbb");

    publish({{"a.ogg", "aaa"}, {"deep/c.ogg", "ccc"}});
    ASSERT_EQ(run(), manifest_update_done) << all_messages();
    EXPECT_TRUE(said("Removed 1 files the manifest no longer lists.")) << all_messages();
    EXPECT_EQ(file_size(pack + "/deep/er/b.ogg"), -1);
    EXPECT_EQ(file_size(pack + "/deep/er"), -1) << "an emptied directory goes too";
    EXPECT_EQ(read_file(pack + "/deep/c.ogg"), "ccc") << "a directory still in use stays";
    EXPECT_EQ(read_file(pack + "/mine.ogg"), "m") << "excluded names are the player's";
    const std::string manifest = read_file(pack + "/update_manifest.lst");
    EXPECT_EQ(manifest.find("b.ogg"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(" mine.ogg\n"), std::string::npos) << manifest;
}

struct selection {
    refusing_transport transport;
    file_manifest_updater updater{transport};
    std::vector<std::string> messages;
    manifest_entry* remote = nullptr;
    manifest_entry** tail = &remote;

    selection() {
        updater.user_data = &messages;
        updater.message = [](void* user, const char* text) {
            ((std::vector<std::string>*)user)->push_back(text);
        };
    }
    ~selection() { manifest_entry_free_list(remote); }
    void list(const std::string& name, int32_t size) {
        *tail = manifest_entry_create(name.c_str(), "0123456789abcdef01234567", size);
        tail = &(*tail)->next;
    }
    std::vector<std::string> select() {
        std::vector<const manifest_entry*> chosen(1000);
        const int n = updater.select_updates(remote, chosen.data(), (int)chosen.size());
        std::vector<std::string> names;
        for (int i = 0; i < n; i++)
            names.push_back(chosen[(size_t)i]->name);
        return names;
    }
};

TEST(UpdaterSelection, EveryRefusalCountedAndTheFirstFewNamed) {
    temp_dir home;
    write_file(home.path() + "/exclude.lst", "mine.ogg\n");
    selection s;
    ASSERT_EQ(s.updater.load_exclude_list((home.path() + "/exclude.lst").c_str()), 1);
    s.updater.max_manifest_bytes = 30; // what the destination may hold
    s.updater.max_update_bytes = 20;   // what this run may fetch
    const struct {
        const char* name;
        int32_t size;
        const char* refusal; // null: selected, or excluded
        bool kept;           // a local file of this name stays after the run
    } rows[] = {
        {"a.ogg", 8, nullptr, true},
        {"mine.ogg", 4, nullptr, true}, // excluded: skipped, never refused, never removed
        {"../up.ogg", 4, "'.' or '..' path component", true}, // never one of ours to remove
        {"a.ogg", 8, "listed twice in the manifest", true},
        {"b.ogg", 8, nullptr, true},
        {"c.ogg", 8, "the update would pass its size limit", true}, // 24 bytes: kept, fetched later
        {"d.ogg", 8, "the manifest's files would pass their size limit", false}, // 32 > 30
        {"e.ogg", 6, "the update would pass its size limit", true}, // 30 kept; not named
        {"f.ogg", 1, "the manifest's files would pass their size limit", false},
    };
    for (const auto& r : rows)
        s.list(r.name, r.size);
    EXPECT_EQ(s.select(), (std::vector<std::string>{"a.ogg", "b.ogg"}));
    EXPECT_EQ(s.updater.files_skipped, 7);
    EXPECT_EQ(s.updater.files_refused, 6);
    std::vector<std::string> expected;
    int named = 0;
    for (const auto& r : rows) {
        if ((r.refusal || std::string(r.name) == "mine.ogg") &&
            named++ < file_manifest_updater::skipped_names_shown) {
            expected.push_back("Skipping file '" + std::string(r.name) + "'.");
            if (r.refusal)
                expected.push_back("Refused file: " + std::string(r.refusal) + ".");
        }
    }
    expected.push_back(
        "Skipped 7 files of the manifest, 6 of them refused; the first 5 are named above.");
    EXPECT_EQ(s.messages, expected);
    for (const auto& r : rows) {
        manifest_entry* local = manifest_entry_create(r.name, "0123456789abcdef01234567", r.size);
        EXPECT_EQ(s.updater.kept_by_manifest(local), r.kept) << r.name;
        manifest_entry_free(local);
    }
}

TEST(UpdaterSelection, AFloodOfRefusedNamesMakesAFewMessages) {
    selection s;
    s.updater.add_reserved_name("tmp");
    // As many entries as the remote reader takes, all but one refused for a reason of its own.
    for (int i = 0; i < remote_manifest_max_entries - 1; i++) {
        switch (i % 4) {
        case 0:
            s.list("../escape" + std::to_string(i) + ".ogg", 1);
            break;
        case 1:
            s.list("ctl\x1b[2J" + std::to_string(i), 1);
            break;
        case 2:
            s.list("tmp/" + std::to_string(i), 1);
            break;
        default:
            s.list("huge" + std::to_string(i), INT32_MAX);
            break;
        }
    }
    s.list("good.ogg", 1);
    EXPECT_EQ(s.select(), (std::vector<std::string>{"good.ogg"}));
    EXPECT_EQ(s.updater.files_refused, remote_manifest_max_entries - 1);
    ASSERT_EQ(s.messages.size(), 2u * file_manifest_updater::skipped_names_shown + 1);
    EXPECT_EQ(s.messages[1], "Refused file: '.' or '..' path component.");
    EXPECT_EQ(s.messages[2], "Skipping file 'ctl\\x1B[2J1'.") << "control bytes shown escaped";
    EXPECT_EQ(s.messages.back(), "Skipped " + std::to_string(remote_manifest_max_entries - 1) +
                                     " files of the manifest, " +
                                     std::to_string(remote_manifest_max_entries - 1) +
                                     " of them refused; the first 5 are named above.");
}

} // namespace
