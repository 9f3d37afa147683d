// The registry store: the program's roots, keys, value names, types and bytes, kept in one
// SQLite database that every running instance shares. Each call opens the database, runs one
// transaction and closes it again, so a write by one instance is seen by the next call of any
// other. Failures return false and leave the last error (sys/errors.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemlo {

enum class RegistryRoot { CurrentUser, ClassesRoot };

inline constexpr std::uint32_t kRegSz = 1, kRegBinary = 3;

// The most the writes at exit wait, together, for a settings database held elsewhere.
inline constexpr int kExitWritesWaitMs = 2000;

// "HKEY_CURRENT_USER" or "HKEY_CLASSES_ROOT".
std::string_view RegistryRootName(RegistryRoot root);

// One registry database file. A missing, unreadable or damaged file reads as "no stored
// value"; a damaged one is moved aside (registry.db.corrupt-<time>) before the next write.
class Registry {
  public:
    explicit Registry(std::string databasePath = DefaultPath());
    // $XDG_CONFIG_HOME/vemlo/registry.db, with ~/.config when the variable is unset.
    static std::string DefaultPath();
    const std::string& Path() const { return path_; }

    [[nodiscard]] bool OpenKey(RegistryRoot root,
                               std::string_view subkey);  // true when the key exists
    [[nodiscard]] bool CreateKey(RegistryRoot root, std::string_view subkey);  // and its parents
    // size in/out: buffer size in, data size out; a value larger than the buffer fails
    // (kErrorMoreData, with the size needed in *size), a missing one fails
    // (kErrorFileNotFound). A null buffer only asks for the size. type out optional.
    [[nodiscard]] bool ReadValue(RegistryRoot root, std::string_view subkey, std::string_view name,
                                 void* buffer, std::uint32_t* size, std::uint32_t* type = nullptr);
    // Both writes create the key (and its parents) when it is missing.
    [[nodiscard]] bool WriteBinary(RegistryRoot root, std::string_view subkey,
                                   std::string_view name, const void* data, std::uint32_t size);
    // REG_SZ. The stored data always ends with a zero byte: one is added when the given
    // bytes do not end with it.
    [[nodiscard]] bool WriteString(RegistryRoot root, std::string_view subkey,
                                   std::string_view name, const char* text,
                                   std::uint32_t sizeWithTerminator);
    // REG_SZ from text without its terminator (stored as text plus a zero byte).
    [[nodiscard]] bool WriteText(RegistryRoot root, std::string_view subkey, std::string_view name,
                                 std::string_view text);
    [[nodiscard]] bool DeleteValue(RegistryRoot root, std::string_view subkey,
                                   std::string_view name);
    // Deletes the key with its values and any keys below it; its parents stay.
    [[nodiscard]] bool DeleteKey(RegistryRoot root, std::string_view subkey);
    // A value's text up to its terminator (or first zero byte); false when missing or when
    // the stored data is larger than maxBytes (kErrorMoreData).
    [[nodiscard]] bool ReadString(RegistryRoot root, std::string_view subkey, std::string_view name,
                                  std::string& out, std::uint32_t maxBytes = 260);
    // The key, its values and the keys below it in the registry editor's export text
    // ("Windows Registry Editor Version 5.00"), CR LF line ends. Empty (kErrorFileNotFound)
    // when the key does not exist.
    std::string ExportKey(RegistryRoot root, std::string_view subkey);

    // Called when a write fails after the last one that worked (and for the first failure),
    // with the last error set to the reason: the moment to tell the user that what the
    // program keeps is not being kept. Nothing is called again until a write has worked.
    void OnWriteFailure(std::function<void(const std::string& path)> report) {
        report_ = std::move(report);
    }

    // The writes from here to EndWrites (those at exit) wait at most totalMs in all for a
    // lock held elsewhere, and a failure among them is reported once, at EndWrites.
    void BeginWrites(int totalMs);
    void EndWrites();
    // Milliseconds the writes have waited for locks held elsewhere, in all.
    int WaitedMs() const { return waitedMs_; }
    // Values whose write failed, kept for the next write that works (reads do not see them).
    std::size_t KeptValues() const { return pending_.size(); }

  private:
    // A value whose write failed: kept, and stored by the next write that works.
    struct PendingValue {
        RegistryRoot root;
        std::string subkey;
        std::string name;
        std::uint32_t type;
        std::string data;
    };
    bool WriteValue(RegistryRoot root, std::string_view subkey, std::string_view name,
                    std::uint32_t type, const void* data, std::uint32_t size);
    // Passes a write's result through, reporting as OnWriteFailure says.
    bool Noted(bool written);
    // How long a write waits for a lock held elsewhere (short while writes fail, and never
    // past the end of the time BeginWrites gave).
    int WaitMs() const;

    std::string path_;
    std::function<void(const std::string&)> report_;
    bool failing_ = false;
    std::vector<PendingValue> pending_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool groupFailed_ = false;
    std::uint32_t groupError_ = 0;
    int waitedMs_ = 0;
};

}  // namespace vemlo
