#pragma once
// Zip archives made on the spot for tests, hostile ones included: any name, any external
// attributes, stored or deflated.
#include <zip.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

struct ZipItem {
    std::string name;
    std::string data;
    bool deflate = false;
    zip_uint32_t unixMode = 0100644;  // S_IFLNK (0120777) makes a link
};

inline std::string makeZipArchive(const std::vector<ZipItem>& items) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    zip_error_fini(&err);
    if (!z) throw std::runtime_error("zip_open_from_source");
    zip_source_keep(out);
    for (const auto& it : items) {
        zip_source_t* s = zip_source_buffer(z, it.data.data(), it.data.size(), 0);
        // ZIP_FL_ENC_RAW keeps names libzip would otherwise refuse or change.
        zip_int64_t i = zip_file_add(z, it.name.c_str(), s, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (i < 0) throw std::runtime_error("zip_file_add " + it.name);
        auto u = static_cast<zip_uint64_t>(i);
        zip_set_file_compression(z, u, it.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
        zip_file_set_external_attributes(z, u, 0, ZIP_OPSYS_UNIX, it.unixMode << 16);
    }
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    auto size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

}  // namespace testing_support
