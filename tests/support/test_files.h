// Contents and files the tests make: random bytes of every value, sparse files of a given
// length (only the length set), and folder trees to scan, without Qt.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace vemlo::test {

// n bytes from a seeded generator, eight at a time (the last n % 8 stay zero).
inline std::string RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937_64 rng(seed);
    std::string s(n, '\0');
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(s.data() + i, &v, 8);
    }
    return s;
}

// A file of `size` bytes that holds no blocks: only its length is set.
inline void WriteSized(const std::string& path, std::uint64_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0) << path;
    close(fd);
}

// The root of a folder tree to scan, <under>/scan, that every user may pass through (the
// scans that drop their privileges need to), and folders in it.
inline std::string MakeScanRoot(const std::string& under) {
    chmod(under.c_str(), 0755);
    const std::string root = under + "/scan";
    std::filesystem::create_directories(root);
    return root;
}
inline std::string MakeScanFolder(const std::string& root, const std::string& folder) {
    const std::string path = root + "/" + folder;
    std::filesystem::create_directories(path);
    chmod(path.c_str(), 0755);
    return path;
}

}  // namespace vemlo::test
