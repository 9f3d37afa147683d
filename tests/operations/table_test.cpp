// The operations table's own rules, without a window: Output buffer sizes and the checks made
// before a run, the answers' checks with the 32-character limit, the second file's size and
// the function code's comparison.
#include <gtest/gtest.h>

#include "operations/operations.h"
#include "transform/refusal.h"

namespace vemlo::ops {
namespace {

TEST(OperationsTable, EachCommandAndToolNameHasOneRowAndEveryMenuOperationIsThere) {
    for (const Operation& op : Operations()) {
        // Comparing addresses, not contents, is what catches duplicates: a lookup gives one row
        // back, so a second row with the same id or name would differ from it.
        EXPECT_EQ(FindOperation(op.id), &op) << op.id;
        if (!op.name.empty()) {
            EXPECT_EQ(FindOperation(op.name), &op) << op.name;
        }
    }
    // The function code's row has an empty name, and the search by name must not return it for an
    // empty string.
    EXPECT_EQ(FindOperation(std::string_view{}), nullptr);
    EXPECT_EQ(FindOperation(cmd::kFind), nullptr);
    EXPECT_EQ(FindOperation(cmd::kFunctionCode)->name, "") << "the tool has no function code";
}

TEST(OperationsTable, PlansSizeTheOutputBufferAndRefuseBeforeTheRun) {
    struct Case {
        cmd::Id id;
        bool ctrl, shift;
        std::size_t length;
        std::uint32_t refusal;
        // No value means that the plan asks for no Output buffer, which differs from 0, a buffer
        // asked for with no bytes in it. For line ends, 10 bytes need 20, since each could be a
        // lone line end that becomes two.
        std::optional<std::size_t> output;
    } cases[] = {
        {cmd::kLineEnds, false, false, 10, 0, 20},
        {cmd::kLineEnds, false, false, 0, 0, 0},  // nothing for nothing: refused by the caller
        {cmd::kLineEnds, true, false, 10, 0, std::nullopt},
        {cmd::kLineEnds, false, true, 10, 0, std::nullopt},
        {cmd::kBinHex, false, false, 3, 0, 6},
        {cmd::kBinHex, true, false, 6, 0, std::nullopt},
        {cmd::kBase64, false, false, 0, 0, 0},
        {cmd::kBase64, false, false, 1, 0, 3},  // never fewer than the text and its zero byte
        {cmd::kBase64, false, false, 3, 0, 6},
        {cmd::kBase64, true, false, 1, kRefusalInvalidParameter, std::nullopt},
        {cmd::kBase64, true, false, 0, kRefusalInvalidParameter, std::nullopt},
        {cmd::kBase64, true, false, 8, 0, 8},
        {cmd::kSortLines, true, false, 100, 0, std::nullopt},
        {cmd::kLowerCase, false, false, 100, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " ctrl " << c.ctrl << " shift " << c.shift
                                        << " length " << c.length);
        const Plan plan = FindOperation(c.id)->plan(c.length, {c.ctrl, c.shift});
        EXPECT_EQ(plan.refusal, c.refusal);
        // Compared for refused plans too: a refusal must come without a buffer size.
        EXPECT_EQ(plan.output, c.output);
    }
}

TEST(OperationsTable, AnswerChecksKeepTheFieldLimit) {
    // The digit A is valid as plain text and as hexadecimal, so these strings can fail by their
    // length alone. For the patch one more A makes 34 digits, an even number, so that an odd count
    // is not what refuses it.
    const std::string longest(32, 'A'), tooLong(33, 'A');
    struct Case {
        cmd::Id id;
        // Rows with one field leave the second empty. For the patch both fields must have the same
        // length, and for the two ciphers the second repeats the first, case included.
        std::string first, second;
        bool valid;
    } cases[] = {
        {cmd::kFill, "7", "", true},           {cmd::kFill, "", "", false},
        {cmd::kFill, longest, "", true},       {cmd::kFill, tooLong, "", false},
        {cmd::kXor, "e4", "", true},           {cmd::kXor, "E", "", false},
        {cmd::kXor, "0xE4", "", false},        {cmd::kPatch, "0D0A", "2020", true},
        {cmd::kPatch, "0D0A", "20", false},    {cmd::kPatch, "0", "2", false},
        {cmd::kPatch, longest, longest, true}, {cmd::kPatch, tooLong + "A", tooLong + "A", false},
        {cmd::kRc4, "Secret", "Secret", true}, {cmd::kRc4, "Secret", "secret", false},
        {cmd::kHalvane, "", "", false},        {cmd::kHalvane, tooLong, tooLong, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.first << " / " << c.second);
        EXPECT_EQ(AnswersValid(*FindOperation(c.id), c.first, c.second), c.valid);
    }
}

TEST(OperationsTable, MaskTakesALongerFileAndCompareOnlyOneOfTheSameSize) {
    const Operation& mask = *FindOperation(cmd::kMask);
    const Operation& compare = *FindOperation(cmd::kCompare);
    // The first number is the length of the selected bytes, the second the size of the file, and 0
    // means no refusal. Sizes one below and one above 10 test both sides of each limit.
    EXPECT_EQ(CheckFileSize(mask, 10, 10), 0u);
    EXPECT_EQ(CheckFileSize(mask, 10, 11), 0u);
    EXPECT_EQ(CheckFileSize(mask, 10, 9), kRefusalInvalidData);
    EXPECT_EQ(CheckFileSize(compare, 10, 10), 0u);
    EXPECT_EQ(CheckFileSize(compare, 10, 11), kRefusalInvalidData);
    EXPECT_EQ(CheckFileSize(compare, 10, 9), kRefusalInvalidData);
}

TEST(OperationsTable, TheFunctionCodeIsComparedUpperCasedAndComplemented) {
    // For example, 'a' is upper-cased to 'A', 0x41, whose complement is 0xBE, the first byte here.
    // The closing zero is stored as it is, not complemented.
    const std::uint8_t abcd[] = {0xBE, 0xBD, 0xBC, 0xBB, 0x00};  // ~"ABCD", then zero
    struct Case {
        std::string answer;
        bool matches;
    } cases[] = {{"ABCD", true},   {"abcd", true},  {"aBcD", true}, {"ABC", false},
                 {"ABCDE", false}, {"ABCE", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // ABC and ABCDE agree with the stored code as far as the shorter of the two goes, so a
        // match needs equal lengths as well; an empty answer does not match either.
        EXPECT_EQ(FunctionCodeMatches(c.answer, abcd, CaseMode::kLatin1), c.matches);
    }
    // The stored form is read up to its zero byte.
    const std::uint8_t withTail[] = {0xBE, 0xBD, 0xBC, 0xBB, 0x00, 0x12};
    EXPECT_TRUE(FunctionCodeMatches("abcd", withTail, CaseMode::kLatin1));
}

}  // namespace
}  // namespace vemlo::ops
