// libFuzzer target: the manifest parser, as the remote reader inflates and splits it (whole and in
// pieces the input chooses) and as the local reader takes its lines; and the updater's selection
// over every remote manifest read, with its caps and its few messages.
#include "http/file_manifest.h"
#include "http/file_manifest_updater.h"
#include "http/remote_manifest_reader.h"
#include "tests/http/refusing_transport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

void require(bool ok) {
    if (!ok)
        abort();
}

// Every entry the parser hands out keeps the promises the updater relies on.
std::string check_and_describe(manifest_entry* list, int count) {
    std::string out;
    int n = 0;
    for (const manifest_entry* e = list; e; e = e->next, n++) {
        require(e->name && e->hash && e->size >= 0 && *e->name);
        require(strlen(e->hash) >= (size_t)manifest_hash_checked);
        for (int i = 0; i < manifest_hash_checked; i++)
            require((e->hash[i] >= '0' && e->hash[i] <= '9') ||
                    (e->hash[i] >= 'a' && e->hash[i] <= 'f'));
        require(!strchr(e->name, '\n'));
        out += std::string(e->hash) + " " + std::to_string(e->size) + " " + e->name + "\n";
    }
    require(n == count && n <= remote_manifest_max_entries);
    return out;
}

// Small caps, so that inputs reach them: what one run fetches and what the destination holds.
constexpr int64_t fuzz_update_cap = 5000;
constexpr int64_t fuzz_manifest_cap = 20000;

// The selection over a remote list: the caps hold, no name is chosen twice, every name chosen is
// one the updater may install, and the messages stay few whatever the list holds.
void check_selection(const manifest_entry* list, int count) {
    refusing_transport transport;
    file_manifest_updater updater(transport);
    updater.max_update_bytes = fuzz_update_cap;
    updater.max_manifest_bytes = fuzz_manifest_cap;
    updater.add_reserved_name("tmp");
    int messages = 0;
    updater.user_data = &messages;
    updater.message = [](void* user, const char*) { (*(int*)user)++; };
    std::vector<const manifest_entry*> chosen((size_t)count + 1);
    const int n = updater.select_updates(list, chosen.data(), count + 1);
    require(n >= 0 && n <= count);
    require(messages <= 2 * file_manifest_updater::skipped_names_shown + 1);
    int64_t fetched = 0;
    for (int i = 0; i < n; i++) {
        const char* reason = nullptr;
        require(updater.name_installable(chosen[(size_t)i], &reason));
        fetched += chosen[(size_t)i]->size;
        for (int j = 0; j < i; j++)
            require(strcmp(chosen[(size_t)i]->name, chosen[(size_t)j]->name) != 0);
    }
    require(fetched <= fuzz_update_cap);
    int64_t kept = 0;
    int installable = 0;
    for (const manifest_entry* e = list; e; e = e->next) {
        const char* reason = nullptr;
        if (!updater.name_installable(e, &reason))
            continue;
        installable++;
        bool first = true;
        for (const manifest_entry* f = list; f != e; f = f->next)
            first = first && strcmp(f->name, e->name) != 0;
        if (!first || !updater.kept_by_manifest(e))
            continue;
        // A name is kept once, with one of its entries (an earlier one past the cap may be
        // skipped and a later one kept): its smallest installable size is a lower bound.
        int64_t smallest = e->size;
        for (const manifest_entry* f = e->next; f; f = f->next)
            if (strcmp(f->name, e->name) == 0 && updater.name_installable(f, &reason) &&
                f->size < smallest)
                smallest = f->size;
        kept += smallest;
    }
    require(kept <= fuzz_manifest_cap);
    require(updater.files_skipped >= count - installable);
}

// Feeds bytes in pieces of at most piece; returns the entries or "FAILED".
std::string read_remote(const std::string& bytes, size_t piece) {
    remote_manifest_reader reader;
    int ok = 1;
    for (size_t at = 0; at < bytes.size() && ok; at += piece)
        ok = reader.feed(bytes.data() + at, (int)std::min(piece, bytes.size() - at));
    if (!ok || !reader.finish())
        return "FAILED";
    require(reader.inflated() <= remote_manifest_max_inflated);
    const int count = reader.count();
    manifest_entry* list = reader.take_entries();
    const std::string described = check_and_describe(list, count);
    check_selection(list, count);
    manifest_entry_free_list(list);
    return described;
}

std::string gzip(const uint8_t* data, size_t size) {
    z_stream zs = {};
    require(deflateInit2(&zs, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    std::string out(deflateBound(&zs, (uLong)size) + 64, '\0');
    zs.next_in = (Bytef*)data;
    zs.avail_in = (uInt)size;
    zs.next_out = (Bytef*)&out[0];
    zs.avail_out = (uInt)out.size();
    require(deflate(&zs, Z_FINISH) == Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

} // namespace

// The first byte chooses how the rest is read: 0 compressed here and read in pieces, 1 as raw
// network bytes, 2 as lines of the local file. The second byte chooses the piece size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int mode = data[0] % 3;
    const size_t piece = 1 + data[1] % 64;
    data += 2;
    size -= 2;
    if (mode == 0) {
        const std::string compressed = gzip(data, size);
        const std::string whole = read_remote(compressed, compressed.size() + 1);
        // Pieces never change what is read.
        require(read_remote(compressed, piece) == whole);
    } else if (mode == 1) {
        const std::string raw((const char*)data, size);
        require(read_remote(raw, raw.size() + 1) == read_remote(raw, piece));
    } else {
        std::string text((const char*)data, size);
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line =
                text.substr(start, std::min(end - start, (size_t)manifest_local_line_max));
            line = line.substr(0, strlen(line.c_str()));
            manifest_entry* e = nullptr;
            const int parsed = parse_manifest_line(line.c_str(), "file manifest", &e);
            require((parsed == 1) == (e != nullptr));
            if (e) {
                check_and_describe(e, 1);
                require(manifest_saved_line_length(e) >= (int64_t)strlen(e->name));
                manifest_entry_free(e);
            }
            start = end + 1;
        }
    }
    return 0;
}
