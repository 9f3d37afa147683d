// The bytes of a file name as a dialog shows it: names that are not valid UTF-8 are found
// again by their bytes, or refused when they cannot be told apart, never changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/text.h"
#include "support/temp_env.h"

namespace vemlo {
namespace {

TEST(ExistingFileNameBytesTest, NamesComeBackAsTheirBytesOrAreRefused) {
    test::TempEnv env;
    const std::string w = env.work();
    ::mkdir((w + "/d\xFE").c_str(), 0700);
    for (const char* name :
         {"plain.txt", "caf\xC3\xA9", "a\xE9\xFF.txt", "d\xFE/in.txt", "\xE9", "\xFF"})
        env.WriteFile(name, "x");
    const struct {
        std::string file;  // as it is on the disk
        bool found;
    } cases[] = {
        {w + "/plain.txt", true},     {w + "/caf\xC3\xA9", true},  // valid UTF-8 shows as itself
        {w + "/a\xE9\xFF.txt", true},  // shows with replacement characters
        {w + "/d\xFE/in.txt", true},   // in a folder whose name is not UTF-8
        {w + "/\xE9", false},          // \xE9 and \xFF both show as one replacement character
        {w + "/missing", false},
    };
    for (const auto& c : cases) {
        const QString shown = DecodeFileName(c.file);
        std::string bytes = "unchanged";
        EXPECT_EQ(ExistingFileNameBytes(shown, &bytes), c.found) << c.file;
        EXPECT_EQ(bytes, c.found ? c.file : "unchanged") << c.file;
    }
}

}  // namespace
}  // namespace vemlo
