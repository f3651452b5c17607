#pragma once
// A file for Beast's basic_file_body that shows only a part of the file on disk:
// a Range reply streams bytes [first, first + length) without reading the rest.
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/file.hpp>

#include <cstdint>

namespace shop::http {

class FileSlice {
public:
    using native_handle_type = boost::beast::file::native_handle_type;

    FileSlice() = default;
    FileSlice(FileSlice&&) = default;
    FileSlice& operator=(FileSlice&&) = default;

    // Opens `path` for reading and narrows it to the slice; `length` is cut at the file's end.
    void openSlice(const char* path, std::uint64_t first, std::uint64_t length, boost::beast::error_code& ec) {
        file_.open(path, boost::beast::file_mode::scan, ec);
        if (ec) return;
        const std::uint64_t whole = file_.size(ec);
        if (ec) return;
        first_ = first < whole ? first : whole;
        length_ = length < whole - first_ ? length : whole - first_;
        file_.seek(first_, ec);
    }

    bool is_open() const { return file_.is_open(); }
    native_handle_type native_handle() const { return file_.native_handle(); }
    void close(boost::beast::error_code& ec) { file_.close(ec); }
    void open(const char* path, boost::beast::file_mode mode, boost::beast::error_code& ec) {
        file_.open(path, mode, ec);
        first_ = 0;
        length_ = ec ? 0 : file_.size(ec);
    }
    std::uint64_t size(boost::beast::error_code& ec) const {
        ec = {};
        return length_;
    }
    std::uint64_t pos(boost::beast::error_code& ec) const { return file_.pos(ec) - first_; }
    void seek(std::uint64_t offset, boost::beast::error_code& ec) { file_.seek(first_ + offset, ec); }
    // Beast's file body reads no more than size() in all.
    std::size_t read(void* buffer, std::size_t n, boost::beast::error_code& ec) const { return file_.read(buffer, n, ec); }
    std::size_t write(const void*, std::size_t, boost::beast::error_code& ec) {
        ec = boost::beast::errc::make_error_code(boost::beast::errc::bad_file_descriptor);
        return 0;
    }

private:
    boost::beast::file file_;
    std::uint64_t first_ = 0, length_ = 0;
};

}  // namespace shop::http
