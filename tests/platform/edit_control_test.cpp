// The Edit control: byte-exact streams, the notices, the keyboard it keeps and the keys it
// leaves to the window, the filters, read-only, the text limit, selection and line counts.
#include "platform/edit_control.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/text.h"
#include "support/edit_access.h"
#include "support/edit_window.h"
#include "sys/memory.h"

using vemlo::test::SciCall;

namespace vemlo {
namespace {

using Sci = QsciScintillaBase;

// The counter is an int so that it can reach 256 and end the loop; a byte counter would wrap to 0
// after 255. The order matters to one caller: byte 0 comes first, so the text starts with a NUL,
// and reversed it ends with one.
std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

// Bytes heavy in CR, LF and NUL, from a fixed generator.
std::string MixedBytes(std::size_t n) {
    std::string s(n, '\0');
    // The seed is fixed, so the same n gives the same bytes in each run and a failure can be
    // repeated.
    std::uint32_t x = 12345;
    for (auto& c : s) {
        // Unsigned arithmetic wraps at 2^32, which is defined. The byte is taken from bits 16 to
        // 23 because the low bits of such a multiply-and-add generator repeat after few steps.
        x = x * 1103515245u + 12345u;
        const std::uint32_t r = (x >> 16) & 0xFF;
        // Of the 256 values of r, 0 to 23 give CR, 24 to 47 LF and 48 to 55 NUL, so about 22
        // percent of the bytes are one of the three. The others stand for themselves, 56 to 255,
        // which brings in bytes above 0x7F that are seldom valid UTF-8.
        c = static_cast<char>(r < 24 ? '\r' : r < 48 ? '\n' : r < 56 ? '\0' : r);
    }
    return s;
}

// A read callback over bytes that hands out at most `chunk` bytes a call.
EditControl::ReadChunk Reader(const std::string& bytes, std::size_t chunk, std::size_t* offset) {
    // The callback holds a reference to the bytes and a pointer to the offset, so both must
    // outlive it. Because the place is kept outside, a callback made anew for the next call goes
    // on where the last one stopped.
    return [&bytes, chunk, offset](char* buffer, int wanted, int* got) {
        // The smallest of the room offered, the chunk and what is left. Once the offset reaches
        // the size this is 0, and a successful call that got 0 bytes is how the stream ends. The
        // offset grows by n alone, so the subtraction cannot go below zero.
        const std::size_t n =
            std::min({static_cast<std::size_t>(wanted), chunk, bytes.size() - *offset});
        std::copy_n(bytes.data() + *offset, n, buffer);
        *offset += n;
        *got = static_cast<int>(n);
        return 0;
    };
}

int StreamIn(EditControl& edit, const std::string& bytes, bool selectionOnly,
             std::size_t chunk = 1 << 20) {
    // The offset can be a local because the control reads the stream to its end before StreamIn
    // returns. The total size is passed as well; the tests that write their own callback leave
    // that argument out.
    std::size_t offset = 0;
    return edit.StreamIn(Reader(bytes, chunk, &offset), selectionOnly,
                         static_cast<std::int64_t>(bytes.size()));
}

// Streams out, the write callback taking at most `chunk` bytes a call.
std::string StreamOut(EditControl& edit, bool selectionOnly, std::size_t chunk = 1 << 30) {
    std::string out;
    const int result = edit.StreamOut(
        [&out, chunk](const char* data, int count, int* written) {
            // Taking fewer bytes than offered is a valid answer, told through written; the control
            // has to offer the rest again. With a chunk of 2 the selection "world" arrives as
            // "wo", "rl" and "d".
            const std::size_t n = std::min(static_cast<std::size_t>(count), chunk);
            out.append(data, n);
            *written = static_cast<int>(n);
            return 0;
        },
        selectionOnly);
    // An EXPECT and not an ASSERT: an ASSERT returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(result, 0);
    return out;
}

// What the control reported.
struct Notices {
    // The connections capture this, so the object must stay at its address while the control can
    // still report. Make it after the set-up edits of a test, so that the counts cover just the
    // steps under test.
    explicit Notices(EditControl& edit) {
        QObject::connect(&edit, &EditControl::Changed, [this] { ++changed; });
        QObject::connect(&edit, &EditControl::SelectionChanged,
                         [this](std::int64_t s, std::int64_t e) {
                             ++selections;
                             start = s;
                             end = e;
                         });
        QObject::connect(&edit, &EditControl::OutOfSpace, [this] { ++outOfSpace; });
    }
    // Clears the counts but keeps start and end. After a Reset they still show the last selection
    // reported, so check selections too where it matters that a new notice came.
    void Reset() { changed = selections = outOfSpace = 0; }
    int changed = 0, selections = 0, outOfSpace = 0;
    // -1 is no position in a text, so it marks that no selection has been reported yet.
    std::int64_t start = -1, end = -1;
};

// A shown, active main window holding the control, for anything that needs focus or keys.
struct Window : test::EditWindow {
    Window() : EditWindow(QSize(480, 320), true) {}
    // A window shortcut; counts its triggers in `hits`.
    void AddShortcut(const QKeySequence& keys, int* hits) {
        // The window is the action's parent and deletes it. The hits pointer is borrowed: the
        // counter must stay where it is for as long as the shortcut can fire.
        auto* action = new QAction(&main);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, [hits] { ++*hits; });
        main.addAction(action);
    }
};

// Drags mime data onto the control's viewport and drops it there.
void Drop(EditControl& edit, const QMimeData* mime, QPoint at) {
    // An enter event goes first, as in a real drag. sendEvent delivers both at once, so the caller
    // can check the text as soon as Drop returns. The events borrow the mime data and the caller
    // keeps it. The point is in the viewport's coordinates.
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit.viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit.viewport(), &drop);
}

// A key press for the tables below; the name is there for the trace of a failure, and the tests do
// not act on it.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

// --- Streams --------------------------------------------------------------------------------

TEST(EditControlStreams, WholeTextRoundTripsEveryByteInAnyChunkSize) {
    const std::string all = AllBytes();
    const struct {
        const char* name;
        std::string bytes;
    } fixtures[] = {
        {"every byte value", all},
        {"every byte value backwards", std::string(all.rbegin(), all.rend())},
        {"mixed line ends", "a\rb\nc\r\nd\n\re\r\r\n\n\r\n\r"},
        {"only NULs", std::string(9, '\0')},
        {"invalid UTF-8",
         "\xC3\x28\xA0\xA1\xE2\x28\xA1\xF0\x90\x28\xBC\xFF\xFE\xC0\xAF\xED\xA0\x80\xC3"},
        {"CR at the end", "x\r"},
        {"empty", ""},
        {"300 KB past every buffer edge", MixedBytes(300'000)},
    };
    for (const auto& f : fixtures) {
        // Chunks of 1 and 7 cut CR LF pairs and multi-byte characters between two calls; 4096 and
        // 1 MiB give whole buffers. Both directions use the same chunk, so reader and writer are
        // each tried with short answers.
        for (std::size_t chunk : {1u, 7u, 4096u, 1u << 20}) {
            // For the 300,000-byte text a chunk of 1 would mean 300,000 callback calls each way,
            // so it runs with the two larger chunks.
            if (chunk < 4096 && f.bytes.size() > 10'000) continue;  // slow, and no new edge
            SCOPED_TRACE(std::string(f.name) + ", chunk " + std::to_string(chunk));
            EditControl edit;
            ASSERT_EQ(StreamIn(edit, f.bytes, false, chunk), 0);
            EXPECT_EQ(edit.Length(), static_cast<std::int64_t>(f.bytes.size()));
            EXPECT_EQ(StreamOut(edit, false, chunk), f.bytes);
            // An end of -1 stands for the end of the text. Reading the range as well as streaming
            // out tells a fault in the load from one in the writer.
            EXPECT_EQ(edit.TextRange(0, -1), f.bytes);
        }
    }
}

// A whole-text load gives the line index room from its first piece: the lines come out the
// same whether the rest has fewer, more or as many lines a byte.
TEST(EditControlStreams, LineStartsAreRightWhateverTheFirstPieceSuggests) {
    // Adds whole lines until the size is reached, so the result may run over by part of a line.
    // With 1 and "\n" it gives 50,000 lines in 100,000 bytes; with 200 and "\r\n" it takes 4,951
    // lines of 202 bytes, 1,000,102 in all.
    const auto lines = [](std::size_t bytes, std::size_t every, const char* end) {
        std::string s;
        while (s.size() < bytes) s += std::string(every, 'x') + end;
        return s;
    };
    // The first text has 2 bytes a line and then 202. Its first 64 KiB hold 32,768 lines, which
    // over the whole text would suggest about 550,000, while there are 54,951. The second goes the
    // other way, from 301 bytes a line to 4, so room guessed from its start is far too small.
    const std::string texts[] = {
        lines(100000, 1, "\n") + lines(1000000, 200, "\r\n"),  // denser first
        lines(100000, 300, "\r") + lines(1000000, 2, "\r\n"),  // sparser first
        lines(1200000, 40, "\r\n") + "\r",                     // alike, a CR at the end
    };
    for (const std::string& text : texts) {
        EditControl edit;
        // The chunk of 64 KiB keeps the first piece inside the first 100,000 bytes, so it sees one
        // line density and not the other.
        ASSERT_EQ(StreamIn(edit, text, false, 64 * 1024), 0);
        std::vector<std::int64_t> starts{0};
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n' ||
                (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
                starts.push_back(static_cast<std::int64_t>(i) + 1);
        ASSERT_EQ(SciCall(edit, Sci::SCI_GETLINECOUNT), static_cast<long>(starts.size()));
        // One line in 997 is enough to catch a shifted index, since one wrong entry count moves
        // the lines after it. The stride can miss the end, so the last line is checked on its own
        // below.
        for (std::size_t line = 0; line < starts.size(); line += 997)
            EXPECT_EQ(SciCall(edit, Sci::SCI_POSITIONFROMLINE, line), starts[line]) << line;
        EXPECT_EQ(SciCall(edit, Sci::SCI_POSITIONFROMLINE, starts.size() - 1), starts.back());
        EXPECT_EQ(StreamOut(edit, false), text);
    }
}

// The line starts of a text: after each LF, and after each CR not followed by an LF.
std::vector<long> LineStartsOf(const std::string& text) {
    std::vector<long> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            starts.push_back(static_cast<long>(i) + 1);
    return starts;
}

TEST(EditControlText, DeletedRangesLeaveTheLineIndexAsIfBuiltAfresh) {
    // Every range of each text deleted, with the buffer's gap before, inside and after it: the
    // line count and every line start are those of the text that is left, and a line after
    // the range keeps its marker (the per-line data moves with its line).
    const std::string texts[] = {
        "a\r\nb\rc\nd\r\n\r\ne",             // every shape, CR LF split at either edge
        "\r\n\r\n\r\n\r",                    // only line ends
        "\r\r\n\n\r\n\r\r\n",                // CR before CR LF, LF after CR LF
        "no line ends in this text at all",  // none
        "\nstarts and ends with one\r",
        "twenty bytes of text\r\nthen another twenty b\rand\nsixteen bytes..\r\n",
    };
    EditControl edit;
    // One control serves every round, and without undo collection the many thousands of edits are
    // not recorded.
    SciCall(edit, Sci::SCI_SETUNDOCOLLECTION, 0);
    for (const std::string& text : texts) {
        const long length = static_cast<long>(text.size());
        const std::vector<long> oldStarts = LineStartsOf(text);
        for (long from = 0; from < length; ++from) {
            // The end is exclusive and runs up to the length, so the loops cover each non-empty
            // range. The first text has 13 bytes, which makes 91 ranges, each with five places for
            // the gap.
            for (long to = from + 1; to <= length; ++to) {
                for (const long gap : {0L, from, (from + to) / 2, to, length}) {
                    // SCI_SETTEXT reads up to the first NUL, so the texts in this table must not
                    // contain one.
                    test::Component(edit).SendScintilla(Sci::SCI_SETTEXT, 0UL, text.c_str());
                    const long last = static_cast<long>(oldStarts.size()) - 1;
                    // Marker 3 goes on the last line before the delete; it is the per-line data
                    // that has to move when lines above it vanish.
                    SciCall(edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(last), 3);
                    // The gap goes where a byte is put in and taken out again.
                    test::Component(edit).SendScintilla(Sci::SCI_INSERTTEXT, gap, "x");
                    // The text is again what it was. Where the gap falls between a CR and its LF,
                    // the inserted byte has split the pair into two line ends and this delete
                    // joins them again, so the line index has to follow that as well.
                    SciCall(edit, Sci::SCI_DELETERANGE, static_cast<unsigned long>(gap), 1);
                    // SCI_DELETERANGE takes a start and a length, not an end.
                    SciCall(edit, Sci::SCI_DELETERANGE, static_cast<unsigned long>(from),
                            to - from);
                    // The expected text and its line starts are worked out from a plain string,
                    // apart from the control, so an error in the index cannot hide in both.
                    std::string left = text;
                    left.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
                    const std::vector<long> starts = LineStartsOf(left);
                    const std::string where = "text " + std::to_string(&text - texts) + " [" +
                                              std::to_string(from) + ", " + std::to_string(to) +
                                              ") gap " + std::to_string(gap);
                    ASSERT_EQ(StreamOut(edit, false), left) << where;
                    ASSERT_EQ(SciCall(edit, Sci::SCI_GETLINECOUNT),
                              static_cast<long>(starts.size()))
                        << where;
                    for (std::size_t line = 0; line < starts.size(); ++line)
                        ASSERT_EQ(SciCall(edit, Sci::SCI_POSITIONFROMLINE, line), starts[line])
                            << where << " line " << line;
                    // At least two bytes must remain between the range and the last line. With
                    // just one, that byte is the line's own line end, and as an LF it could join a
                    // CR before the range into one CR LF. In the first text the last line starts
                    // at 12, so ranges ending at 10 or earlier are checked.
                    if (oldStarts.back() > to + 1) {  // the last line is after the range
                        // SCI_MARKERGET returns a bit mask, so marker 3 alone reads as 8. Another
                        // value means the marker stayed behind or a second one came along.
                        EXPECT_EQ(SciCall(edit, Sci::SCI_MARKERGET, starts.size() - 1), 1L << 3)
                            << where;
                    }
                    // -1 removes the markers of every number. Left in place, they could carry over
                    // into the next round and make its check pass or fail for the wrong reason.
                    SciCall(edit, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(-1));
                }
            }
        }
    }
}

TEST(EditControlStreams, StreamOutNeverSplitsAroundTheBufferGapWrongly) {
    // An edit in the middle leaves Scintilla's gap there; the text must still come out whole.
    EditControl edit;
    const std::string bytes = MixedBytes(3'000'000);
    ASSERT_EQ(StreamIn(edit, bytes, false), 0);
    edit.SetSelection(1'500'001, 1'500'001);
    // The length is given because the text begins with a NUL, which would otherwise end it at
    // once. The three bytes go in at 1,500,001, so the gap is left near 1,500,004.
    edit.ReplaceSelection(std::string("\0G\r", 3), true);
    std::string expected = bytes;
    expected.insert(1'500'001, std::string("\0G\r", 3));
    EXPECT_EQ(StreamOut(edit, false), expected);
    // A writer that takes at most 333,333 bytes stops at places unrelated to the gap, so the
    // control has to resume correctly on both sides of it and across it.
    EXPECT_EQ(StreamOut(edit, false, 333'333), expected);
}

TEST(EditControlStreams, StopMidStreamKeepsWhatWasRead) {
    EditControl edit;
    const std::string bytes = "0123456789abcdef";
    int calls = 0;
    std::size_t offset = 0;
    const int result = edit.StreamIn(
        [&](char* buffer, int wanted, int* got) {
            // The third call fails without giving any bytes. The first two gave 4 each, so the
            // text must be the 8 bytes "01234567", and the callback's own 5 must come back as the
            // result.
            if (++calls == 3) return 5;
            // The Reader is made anew in each call; the offset outside the lambda carries the
            // place from one to the next.
            return Reader(bytes, 4, &offset)(buffer, wanted, got);
        },
        false);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(edit.TextRange(0, -1), "01234567");

    std::string out;
    calls = 0;
    const int outResult = edit.StreamOut(
        [&](const char* data, int count, int* written) {
            // The same on the way out: the first call takes 3 bytes and the second stops with 7,
            // so "012" has been written and nothing after it.
            if (++calls == 2) return 7;
            const int n = std::min(count, 3);
            out.append(data, static_cast<std::size_t>(n));
            *written = n;
            return 0;
        },
        false);
    EXPECT_EQ(outResult, 7);
    EXPECT_EQ(out, "012");
}

// Success with nothing taken must count as the end. Were the same bytes offered again, a writer
// that can take no more would keep the loop going for good; the count of one call shows that it
// stops.
TEST(EditControlStreams, WriterThatTakesNothingEndsTheStream) {
    EditControl edit;
    ASSERT_EQ(StreamIn(edit, "abcdef", false), 0);
    int calls = 0;
    EXPECT_EQ(edit.StreamOut(
                  [&](const char*, int, int* written) {
                      ++calls;
                      *written = 0;
                      return 0;
                  },
                  false),
              0);
    EXPECT_EQ(calls, 1);
}

TEST(EditControlStreams, ReaderClaimingMoreThanAskedIsHeldToTheBuffer) {
    EditControl edit;
    int calls = 0;
    EXPECT_EQ(edit.StreamIn(
                  [&](char* buffer, int wanted, int* got) {
                      // The calls after the first return success without setting got, so the
                      // stream ends there just if the control has it at 0 beforehand.
                      if (calls++) return 0;
                      // The whole buffer is filled with 'q' before the callback claims four times
                      // as much. Bytes taken from beyond the buffer would hardly all be 'q', so
                      // the comparison at the end shows whether the claim was cut down to what was
                      // asked.
                      std::fill_n(buffer, wanted, 'q');
                      *got = wanted * 4;
                      return 0;
                  },
                  false),
              0);
    EXPECT_GT(edit.Length(), 0);
    EXPECT_EQ(edit.TextRange(0, -1), std::string(static_cast<std::size_t>(edit.Length()), 'q'));
}

TEST(EditControlStreams, WholeTextStreamReplacesEverythingWithoutUndoAndOneChange) {
    EditControl edit;
    // This leaves a step to undo, without which the later check that nothing can be undone would
    // prove nothing.
    edit.ReplaceSelection("old text", true);
    ASSERT_TRUE(edit.CanUndo());
    Notices notices(edit);
    // In chunks of 2 the nine bytes come as five pieces, "w\r" and "\nt" among them, so the CR LF
    // is split. There must still be one Changed notice for the whole stream, not one a piece.
    ASSERT_EQ(StreamIn(edit, "new\r\ntext", false, 2), 0);
    EXPECT_EQ(edit.TextRange(0, -1), "new\r\ntext");
    EXPECT_FALSE(edit.CanUndo());
    EXPECT_EQ(notices.changed, 1);
    EXPECT_EQ(edit.GetSelection().start, 0);
    EXPECT_EQ(edit.GetSelection().end, 0);
}

TEST(EditControlStreams, SelectionStreamsReplaceAndWriteExactlyTheSelection) {
    EditControl edit;
    ASSERT_EQ(StreamIn(edit, "hello world", false), 0);
    edit.SetSelection(6, 11);
    EXPECT_EQ(StreamOut(edit, true, 2), "world");

    Notices notices(edit);
    // Seven bytes with a NUL, a CR LF and 0xFF, so the length has to be given. They replace
    // "world" at 6, which puts the caret at 6 + 7 = 13.
    const std::string inserted("th\0e\r\n\xFF", 7);
    ASSERT_EQ(StreamIn(edit, inserted, true, 3), 0);
    EXPECT_EQ(edit.TextRange(0, -1), "hello " + inserted);
    // As RichEdit leaves it: the caret after the inserted bytes.
    EXPECT_EQ(edit.GetSelection().start, 13);
    EXPECT_EQ(edit.GetSelection().end, 13);
    EXPECT_EQ(notices.changed, 1);
    EXPECT_EQ(notices.end, 13);

    edit.SetSelection(6, 13);
    EXPECT_EQ(StreamOut(edit, true), inserted);

    // One undo step takes the whole replacement back.
    ASSERT_TRUE(edit.CanUndo());
    // The replacement was a removal and an insertion that came in pieces of at most 3 bytes. A
    // single Undo has to take back all of it, so the pieces must be grouped into one step.
    edit.Undo();
    EXPECT_EQ(edit.TextRange(0, -1), "hello world");
}

TEST(EditControlStreams, SelectionStreamReplacesBytesInsideAMultiByteCharacter) {
    EditControl edit;
    ASSERT_EQ(StreamIn(edit, "a\xC3\xA9z", false), 0);
    // The text holds a two-byte UTF-8 character at 1 and 2. This selects its second byte alone; a
    // control that moved selections to whole characters would replace both bytes and lose the
    // 0xC3.
    edit.SetSelection(2, 3);
    ASSERT_EQ(StreamIn(edit, "X", true), 0);
    EXPECT_EQ(edit.TextRange(0, -1), "a\xC3Xz");
    edit.SetSelection(1, 2);
    EXPECT_EQ(edit.SelectedText(), "\xC3");
}

TEST(EditControlStreams, EmptySelectionStreamInsertsAtTheCaret) {
    EditControl edit;
    ASSERT_EQ(StreamIn(edit, "ac", false), 0);
    edit.SetSelection(1, 1);
    ASSERT_EQ(StreamIn(edit, "b", true), 0);
    EXPECT_EQ(edit.TextRange(0, -1), "abc");
    // The stream leaves the caret after the "b" with nothing selected, so writing out the
    // selection gives no bytes, not the whole text.
    EXPECT_EQ(StreamOut(edit, true), "");
}

TEST(EditControlStreams, StreamsWorkInReadOnlyModeAndKeepIt) {
    EditControl edit;
    edit.SetReadOnly(true);
    ASSERT_EQ(StreamIn(edit, "loaded", false), 0);
    EXPECT_EQ(edit.TextRange(0, -1), "loaded");
    EXPECT_TRUE(edit.IsReadOnly());
    // The component is asked too. A load that lifted its read-only flag and left it off would not
    // show in the control's own answer alone.
    EXPECT_NE(SciCall(edit, Sci::SCI_GETREADONLY), 0);
}

// --- Set-up ---------------------------------------------------------------------------------

TEST(EditControlSetup, DocumentSettingsHoldAfterEveryDocumentReplacement) {
    EditControl edit;
    // The line-end mode, the code page and the document options belong to Scintilla's document and
    // not to its view. A load or a clear that puts in a new document must set them again, so the
    // same checks run after each.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        // Unstyled, with 64-bit positions and line starts (texts past 2 GB).
        EXPECT_EQ(SciCall(edit, Sci::SCI_GETDOCUMENTOPTIONS),
                  Sci::SC_DOCUMENTOPTION_STYLES_NONE | Sci::SC_DOCUMENTOPTION_TEXT_LARGE);
        EXPECT_EQ(SciCall(edit, Sci::SCI_GETEOLMODE), Sci::SC_EOL_CRLF);
        // With code page 0 Scintilla treats each byte as one character; in a UTF-8 locale it must
        // group them.
        EXPECT_EQ(SciCall(edit, Sci::SCI_GETCODEPAGE), LocaleIsUtf8() ? Sci::SC_CP_UTF8 : 0);
        // The mask limits which modifications Scintilla reports. Code that needs another kind of
        // notice has to add it to the mask, and this check has to change with it.
        EXPECT_EQ(SciCall(edit, Sci::SCI_GETMODEVENTMASK),
                  Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE | Sci::SC_MOD_CONTAINER);
        for (long m = 0; m < SciCall(edit, Sci::SCI_GETMARGINS); ++m)
            EXPECT_EQ(SciCall(edit, Sci::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(m)), 0);
        EXPECT_GE(SciCall(edit, Sci::SCI_GETMARGINLEFT), 2);
        EXPECT_LE(SciCall(edit, Sci::SCI_GETMARGINLEFT), 5);
    };
    check("new");
    ASSERT_EQ(StreamIn(edit, "text", false), 0);
    check("after a whole-text stream");
    edit.ClearAll();
    check("after ClearAll");
}

// --- Notices --------------------------------------------------------------------------------

TEST(EditControlNotices, KeysReportChangesAndSelectionBeforeTheyReturn) {
    Window w;
    EditControl& edit = *w.edit;
    Notices n(edit);

    // The click is delivered before keyClick returns, and no events are processed by hand here, so
    // the checks show that the notices came during the key press.
    QTest::keyClick(edit.Widget(), Qt::Key_A);
    EXPECT_EQ(n.changed, 1);
    EXPECT_EQ(n.start, 1);
    EXPECT_EQ(n.end, 1);
    QTest::keyClicks(edit.Widget(), "bc");
    EXPECT_EQ(edit.TextRange(0, -1), "abc");

    n.Reset();
    QTest::keyClick(edit.Widget(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(n.changed, 0);
    EXPECT_EQ(n.selections, 1);
    EXPECT_EQ(n.start, 2);
    EXPECT_EQ(n.end, 3);
    QTest::keyClick(edit.Widget(), Qt::Key_Home);
    EXPECT_EQ(n.start, 0);
    EXPECT_EQ(n.end, 0);

    // The steps build on one another. With the caret at 0, Delete makes "abc" into "bc", End just
    // moves, Backspace leaves "b", Ctrl+Z brings the "c" back and Enter adds a line end. The array
    // below gives the Changed notices expected at the same index.
    const Key edits[] = {{Qt::Key_Delete, Qt::NoModifier, "Delete"},
                         {Qt::Key_End, Qt::NoModifier, "End (no change)"},
                         {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
                         {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
                         {Qt::Key_Return, Qt::NoModifier, "Enter"}};
    const int expectChange[] = {1, 0, 1, 1, 1};
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(edits[i].name);
        n.Reset();
        QTest::keyClick(edit.Widget(), edits[i].key, edits[i].modifiers);
        EXPECT_EQ(n.changed, expectChange[i]);
    }
}

TEST(EditControlNotices, ApiCallsReportBeforeTheyReturn) {
    EditControl edit;
    Notices n(edit);
    edit.ReplaceSelection("abcdef", true);
    EXPECT_EQ(n.changed, 1);
    EXPECT_EQ(n.start, 6);

    n.Reset();
    edit.SetSelection(1, 3);
    EXPECT_EQ(n.changed, 0);
    EXPECT_EQ(n.selections, 1);
    EXPECT_EQ(n.start, 1);
    EXPECT_EQ(n.end, 3);

    n.Reset();
    // The same selection is set again: a notice is due when the selection differs from the one
    // last reported, not each time it is set.
    edit.SetSelection(1, 3);
    EXPECT_EQ(n.selections, 0) << "no notice without a move";

    n.Reset();
    edit.ClearSelection();
    EXPECT_EQ(n.changed, 1);
    EXPECT_EQ(edit.TextRange(0, -1), "adef");

    n.Reset();
    edit.Undo();
    EXPECT_EQ(n.changed, 1);
    EXPECT_EQ(edit.TextRange(0, -1), "abcdef");

    n.Reset();
    // Sent through SciCall, the message is reported by the time it returns. The next step uses
    // SendScintilla directly and needs a turn of the event loop.
    SciCall(edit, Sci::SCI_SETSEL, 0, 2);
    EXPECT_EQ(n.selections, 1);
    EXPECT_EQ(n.end, 2);

    // A change that bypasses every call and event of ours still gets its notices, a moment
    // later.
    n.Reset();
    test::Component(edit).SendScintilla(Sci::SCI_APPENDTEXT, 2UL, "xy");
    // "abcdef" and the two bytes added make 8, so this puts the caret at the end of the text.
    test::Component(edit).SendScintilla(Sci::SCI_GOTOPOS, 8L);
    QCoreApplication::processEvents();
    EXPECT_EQ(n.changed, 1);
    EXPECT_EQ(n.start, 8);

    n.Reset();
    edit.ClearAll();
    EXPECT_EQ(n.changed, 1);
    EXPECT_FALSE(edit.CanUndo());
    n.Reset();
    edit.ClearAll();
    EXPECT_EQ(n.changed, 0) << "clearing an empty text changes nothing";
}

TEST(EditControlNotices, DroppedTextGoesInByteForByteAndReports) {
    Window w;
    EditControl& edit = *w.edit;
    edit.ReplaceSelection("ab", true);
    Notices n(edit);
    // The point just right of position 2, after the "b". The small offsets keep it inside the line
    // and nearer to the end of "ab" than to the position before.
    const QPoint end(static_cast<int>(SciCall(edit, Sci::SCI_POINTXFROMPOSITION, 0, 2)) + 1,
                     static_cast<int>(SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, 2)) + 2);

    const std::string ours("x\0\ny\r", 5);
    std::unique_ptr<QMimeData> mime(MimeDataForBytes(ours));
    Drop(edit, mime.get(), end);
    EXPECT_EQ(edit.TextRange(0, -1), "ab" + ours);
    EXPECT_EQ(n.changed, 1);
    EXPECT_EQ(n.start, 2);
    // The dropped bytes end up selected: five from position 2 on, so 2 to 7.
    EXPECT_EQ(n.end, 7);

    // Another program's text: line ends stay as they came.
    QMimeData foreign;
    foreign.setText("p\nq");
    edit.SetSelection(0, 0);
    Drop(edit, &foreign, QPoint(1, 2));
    EXPECT_EQ(edit.TextRange(0, -1), "p\nqab" + ours);

    edit.SetReadOnly(true);
    // The drop still reaches the viewport in read-only mode; it must leave the text alone.
    Drop(edit, &foreign, QPoint(1, 2));
    EXPECT_EQ(edit.TextRange(0, -1), "p\nqab" + ours);
}

// --- Keyboard -------------------------------------------------------------------------------

TEST(EditControlKeys, EveryOtherKeyReachesTheWindowShortcuts) {
    const Key keys[] = {
        {Qt::Key_Escape, Qt::ShiftModifier, "Shift+Esc"},
        {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Del"},
        {Qt::Key_Escape, Qt::NoModifier, "Esc"},
        {Qt::Key_F1, Qt::NoModifier, "F1"},
        {Qt::Key_F2, Qt::NoModifier, "F2"},
        {Qt::Key_F2, Qt::ControlModifier, "Ctrl+F2"},
        {Qt::Key_F3, Qt::NoModifier, "F3"},
        {Qt::Key_F4, Qt::NoModifier, "F4"},
        {Qt::Key_F5, Qt::NoModifier, "F5"},
        {Qt::Key_F6, Qt::NoModifier, "F6"},
        {Qt::Key_F7, Qt::NoModifier, "F7"},
        {Qt::Key_F7, Qt::ControlModifier, "Ctrl+F7"},
        {Qt::Key_F7, Qt::ShiftModifier, "Shift+F7"},
        {Qt::Key_F7, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+F7"},
        {Qt::Key_F8, Qt::NoModifier, "F8"},
        {Qt::Key_F9, Qt::NoModifier, "F9"},
        {Qt::Key_F12, Qt::NoModifier, "F12"},
        {Qt::Key_F12, Qt::ControlModifier, "Ctrl+F12"},
        {Qt::Key_F12, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+F12"},
        {Qt::Key_F, Qt::ControlModifier, "Ctrl+F"},
        {Qt::Key_R, Qt::ControlModifier, "Ctrl+R"},
        {Qt::Key_N, Qt::ControlModifier, "Ctrl+N"},
        {Qt::Key_O, Qt::ControlModifier, "Ctrl+O"},
        {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
        {Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+S"},
        {Qt::Key_O, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+O"},
        {Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+R"},
        {Qt::Key_P, Qt::ControlModifier, "Ctrl+P"},
        {Qt::Key_L, Qt::ControlModifier, "Ctrl+L"},
        {Qt::Key_U, Qt::ControlModifier, "Ctrl+U"},
        {Qt::Key_E, Qt::ControlModifier, "Ctrl+E"},
        {Qt::Key_G, Qt::ControlModifier, "Ctrl+G"},
        {Qt::Key_T, Qt::ControlModifier, "Ctrl+T"},
        {Qt::Key_W, Qt::ControlModifier, "Ctrl+W"},
        {Qt::Key_D, Qt::ControlModifier, "Ctrl+D"},
        {Qt::Key_B, Qt::ControlModifier, "Ctrl+B"},
        {Qt::Key_1, Qt::AltModifier, "Alt+1"},
        {Qt::Key_2, Qt::AltModifier, "Alt+2"},
        {Qt::Key_3, Qt::AltModifier, "Alt+3"},
        {Qt::Key_4, Qt::AltModifier, "Alt+4"},
        {Qt::Key_5, Qt::AltModifier, "Alt+5"},
        {Qt::Key_6, Qt::AltModifier, "Alt+6"},
        {Qt::Key_7, Qt::AltModifier, "Alt+7"},
        {Qt::Key_8, Qt::AltModifier, "Alt+8"},
    };
    Window w;
    EditControl& edit = *w.edit;
    edit.ReplaceSelection("line one\r\nline two", true);
    // Something is selected on purpose. A key the control handled as well as the window, such as a
    // cut on Shift+Del, would change the text or move the selection, and the checks after the loop
    // would show it.
    edit.SetSelection(3, 12);
    // The vector has its full size before any address is taken, since each shortcut keeps a
    // pointer to its own element and growing the vector later would leave those dangling.
    std::vector<int> hits(std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i)
        w.AddShortcut(QKeySequence(QKeyCombination(keys[i].modifiers, keys[i].key)), &hits[i]);
    Notices n(edit);
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i].name);
        QTest::keyClick(edit.Widget(), keys[i].key, keys[i].modifiers);
        // Each key has its own counter, so this catches a shortcut that did not fire, fired twice,
        // or fired already for an earlier key in the table.
        EXPECT_EQ(hits[i], 1);
    }
    EXPECT_EQ(edit.TextRange(0, -1), "line one\r\nline two");
    EXPECT_EQ(n.changed, 0);
    EXPECT_EQ(edit.GetSelection().start, 3);
    EXPECT_EQ(edit.GetSelection().end, 12);
}

// Before it matches shortcuts, Qt offers the key to the focused widget as a ShortcutOverride
// event, and a widget that accepts it gets the key press instead. The control must accept it for
// the keys below even though the window has a shortcut on each.
TEST(EditControlKeys, TheControlKeepsItsOwnKeysEvenAgainstWindowShortcuts) {
    Window w;
    EditControl& edit = *w.edit;
    const Key own[] = {
        {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
        {Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+Z"},
        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
        {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
        {Qt::Key_Left, Qt::NoModifier, "Left"},
        {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
        {Qt::Key_Delete, Qt::NoModifier, "Del"},
        {Qt::Key_Tab, Qt::NoModifier, "Tab"},
        {Qt::Key_Q, Qt::NoModifier, "q"},
    };
    // One counter for all ten shortcuts: it has to stay 0, so it does not matter which of them
    // took a key.
    int stolen = 0;
    for (const Key& k : own)
        w.AddShortcut(QKeySequence(QKeyCombination(k.modifiers, k.key)), &stolen);

    QTest::keyClicks(edit.Widget(), "abc");
    EXPECT_EQ(edit.TextRange(0, -1), "abc") << "typing a letter inserts it";
    edit.SetSelection(0, 3);
    QTest::keyClick(edit.Widget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardBytes(), "abc");
    edit.SetSelection(1, 2);
    QTest::keyClick(edit.Widget(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.TextRange(0, -1), "ac");
    EXPECT_EQ(ClipboardBytes(), "b");
    QTest::keyClick(edit.Widget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.TextRange(0, -1), "abc");
    QTest::keyClick(edit.Widget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit.TextRange(0, -1), "ac") << "Ctrl+Y redoes the cut";
    QTest::keyClick(edit.Widget(), Qt::Key_Z, Qt::ControlModifier);
    // The cut is undone, redone with Ctrl+Y, undone, and redone here with the other key. The text
    // goes between "abc" and "ac" at each step, so a key that did nothing shows at once.
    QTest::keyClick(edit.Widget(), Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(edit.TextRange(0, -1), "ac") << "so does Shift+Ctrl+Z";
    QTest::keyClick(edit.Widget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.TextRange(0, -1), "abc");
    QTest::keyClick(edit.Widget(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(edit.GetSelection().end, 0);
    QTest::keyClick(edit.Widget(), Qt::Key_Delete);
    EXPECT_EQ(edit.TextRange(0, -1), "bc");
    QTest::keyClick(edit.Widget(), Qt::Key_Q);
    QTest::keyClick(edit.Widget(), Qt::Key_Left);
    EXPECT_EQ(edit.GetSelection().end, 0);
    // The caret is at 0, before the "q" just typed into "bc", so the TAB goes in front of all of
    // it: "\tqbc".
    QTest::keyClick(edit.Widget(), Qt::Key_Tab);
    EXPECT_EQ(edit.TextRange(0, -1), "\tqbc");
    EXPECT_EQ(stolen, 0);
}

TEST(EditControlKeys, RedoKeysBringTypingBackUntilSomethingNewIsTyped) {
    Window w;
    EditControl& edit = *w.edit;
    QTest::keyClicks(edit.Widget(), "abc");
    QTest::keyClick(edit.Widget(), Qt::Key_Return);
    QTest::keyClicks(edit.Widget(), "de");
    const std::string typed = edit.TextRange(0, -1);
    ASSERT_EQ(typed, "abc\r\nde");
    while (edit.CanUndo()) QTest::keyClick(edit.Widget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.TextRange(0, -1), "");
    // How typing is grouped into undo steps is left open, so this redoes until the text is back,
    // starting with Shift+Ctrl+Z and changing key each time. The bound of 10 makes a redo that
    // does nothing fail and not hang.
    for (int i = 0; i < 10 && edit.TextRange(0, -1) != typed; ++i)
        QTest::keyClick(edit.Widget(), i % 2 ? Qt::Key_Y : Qt::Key_Z,
                        i % 2 ? Qt::ControlModifier : Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(edit.TextRange(0, -1), typed) << "both redo keys, step by step";
    EXPECT_EQ(edit.GetSelection().end, 7) << "the caret after the text, as typed";
    QTest::keyClick(edit.Widget(), Qt::Key_Z, Qt::ControlModifier);
    const std::string undone = edit.TextRange(0, -1);
    // Makes sure the undo took something away. Otherwise the last check could pass without there
    // having been anything to redo.
    EXPECT_NE(undone, typed);
    QTest::keyClick(edit.Widget(), Qt::Key_X);
    QTest::keyClick(edit.Widget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit.TextRange(0, -1), undone + "x") << "new typing leaves nothing to redo";
}

TEST(EditControlKeys, KeysTypeWhatRichEditTypes) {
    Window w;
    EditControl& edit = *w.edit;
    QTest::keyClick(edit.Widget(), Qt::Key_A);
    QTest::keyClick(edit.Widget(), Qt::Key_Return);
    QTest::keyClick(edit.Widget(), Qt::Key_Tab);
    QTest::keyClick(edit.Widget(), 'B', Qt::ShiftModifier);
    EXPECT_EQ(edit.TextRange(0, -1), "a\r\n\tB");

    // Tab over a selection of several lines types one TAB in its place (no indenting).
    edit.SetSelection(0, 5);
    QTest::keyClick(edit.Widget(), Qt::Key_Tab);
    EXPECT_EQ(edit.TextRange(0, -1), "\t");
    // Shift+Tab arrives in Qt as the key Backtab. It types a TAB like the plain key and does not
    // unindent, so there are two.
    QTest::keyClick(edit.Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(edit.TextRange(0, -1), "\t\t");

    // Keys QScintilla binds and RichEdit does not: nothing happens to the text.
    edit.ReplaceSelection("one\r\ntwo", true);
    const std::string before = edit.TextRange(0, -1);
    // The four are sent with Ctrl. No window shortcut is set up here, so nothing else takes them,
    // and the control itself must ignore them.
    for (Qt::Key k : {Qt::Key_L, Qt::Key_T, Qt::Key_D, Qt::Key_U})
        QTest::keyClick(edit.Widget(), k, Qt::ControlModifier);
    QTest::keyClick(edit.Widget(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(edit.TextRange(0, -1), before);

    // Enter after a load still types CR LF (the new document keeps the line-end mode).
    ASSERT_EQ(StreamIn(edit, "x", false), 0);
    // A start of -1 means the end of the text, so the caret goes after the "x".
    edit.SetSelection(-1, -1);
    QTest::keyClick(edit.Widget(), Qt::Key_Enter);
    EXPECT_EQ(edit.TextRange(0, -1), "x\r\n");

    // Ctrl+Right moves by words; Ctrl+Shift+Left selects a word back.
    ASSERT_EQ(StreamIn(edit, "alpha beta gamma", false), 0);
    QTest::keyClick(edit.Widget(), Qt::Key_Right, Qt::ControlModifier);
    // "alpha " is six bytes: the caret stops at the start of the next word, past the space.
    EXPECT_EQ(edit.GetSelection().end, 6);
    QTest::keyClick(edit.Widget(), Qt::Key_End);
    QTest::keyClick(edit.Widget(), Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.SelectedText(), "gamma");
}

TEST(EditControlKeys, InsertTogglesOverwriteAndTheFilterIsTold) {
    Window w;
    EditControl& edit = *w.edit;
    std::vector<EditKeyNotice> seen;
    edit.keyFilter = [&](const EditKeyNotice& k) {
        seen.push_back(k);
        // false lets the key go on to the control, so the filter sees Insert and overwrite mode
        // still changes.
        return false;
    };
    edit.ReplaceSelection("abc", true);
    edit.SetSelection(0, 0);
    ASSERT_FALSE(edit.Overwrite());
    QTest::keyClick(edit.Widget(), Qt::Key_Insert);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, EditKeyNotice::Insert);
    EXPECT_TRUE(edit.Overwrite());
    // In overwrite mode the typed "x" takes the place of the "a" under the caret and the length
    // stays at 3.
    QTest::keyClick(edit.Widget(), Qt::Key_X);
    EXPECT_EQ(edit.TextRange(0, -1), "xbc");
    QTest::keyClick(edit.Widget(), Qt::Key_Insert);
    EXPECT_FALSE(edit.Overwrite());
}

TEST(EditControlKeys, KeyFilterSeesEveryKeyTranslatedAndCanKeepIt) {
    Window w;
    EditControl& edit = *w.edit;
    const struct {
        Key key;
        EditKeyNotice::Key expected;
        bool ctrl, shift, alt;
    } cases[] = {
        {{Qt::Key_Space, Qt::NoModifier, "Space"}, EditKeyNotice::Space, false, false, false},
        {{Qt::Key_Space, Qt::ShiftModifier, "Shift+Space"},
         EditKeyNotice::Space,
         false,
         true,
         false},
        {{Qt::Key_A, Qt::ControlModifier, "Ctrl+A"}, EditKeyNotice::A, true, false, false},
        {{Qt::Key_V, Qt::ControlModifier, "Ctrl+V"}, EditKeyNotice::V, true, false, false},
        {{Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+V"},
         EditKeyNotice::V,
         true,
         false,
         true},
        {{Qt::Key_A, Qt::NoModifier, "a"}, EditKeyNotice::A, false, false, false},
        {{Qt::Key_Insert, Qt::ShiftModifier, "Shift+Ins"},
         EditKeyNotice::Insert,
         false,
         true,
         false},
        {{Qt::Key_B, Qt::NoModifier, "b"}, EditKeyNotice::Other, false, false, false},
        {{Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
         EditKeyNotice::Other,
         false,
         true,
         false},
    };
    std::vector<EditKeyNotice> seen;
    edit.keyFilter = [&](const EditKeyNotice& k) {
        seen.push_back(k);
        return true;  // keep every key from the control
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.name);
        seen.clear();
        QTest::keyClick(edit.Widget(), c.key.key, c.key.modifiers);
        // The modifier keys' own presses come first, as Other.
        ASSERT_FALSE(seen.empty());
        // All but the last notice belong to the modifiers: Ctrl+Alt+V first reports the presses of
        // Ctrl and Alt, then the V with both flags set.
        for (std::size_t i = 0; i + 1 < seen.size(); ++i)
            EXPECT_EQ(seen[i].key, EditKeyNotice::Other);
        EXPECT_EQ(seen.back().key, c.expected);
        EXPECT_EQ(seen.back().ctrl, c.ctrl);
        EXPECT_EQ(seen.back().shift, c.shift);
        EXPECT_EQ(seen.back().alt, c.alt);
    }
    // Several of these keys, such as Space, "a" and "b", would have typed something, so an empty
    // text shows that a filter returning true stops them all.
    EXPECT_EQ(edit.Length(), 0) << "kept keys never reach the control";
    EXPECT_FALSE(edit.Overwrite());
}

TEST(EditControlKeys, ReadOnlyRefusesEveryEditingKey) {
    Window w;
    EditControl& edit = *w.edit;
    edit.ReplaceSelection("keep me", true);
    // A second recorded step, undone on the next line. That leaves one step to undo and one to
    // redo, so neither Ctrl+Z nor Ctrl+Y is refused merely for lack of anything to do.
    edit.ReplaceSelection("!", true);
    edit.Undo();  // leaves a step to redo
    // "ep" is selected, so Backspace, Delete and Ctrl+X would each have something to remove.
    edit.SetSelection(2, 4);
    SetClipboardBytes("clip");
    edit.SetReadOnly(true);
    Notices n(edit);
    const Key keys[] = {{Qt::Key_X, Qt::NoModifier, "x"},
                        {Qt::Key_Space, Qt::NoModifier, "Space"},
                        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
                        {Qt::Key_Delete, Qt::NoModifier, "Delete"},
                        {Qt::Key_Return, Qt::NoModifier, "Enter"},
                        {Qt::Key_Tab, Qt::NoModifier, "Tab"},
                        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
                        {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
                        {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
                        {Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+Z"}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        QTest::keyClick(edit.Widget(), k.key, k.modifiers);
        EXPECT_EQ(edit.TextRange(0, -1), "keep me");
    }
    EXPECT_EQ(n.changed, 0);
    EXPECT_EQ(ClipboardBytes(), "clip") << "Cut does not even copy";
    QTest::keyClick(edit.Widget(), Qt::Key_C, Qt::ControlModifier);
    // Copying changes no text, so it stays allowed in read-only mode and replaces "clip" with the
    // selected bytes.
    EXPECT_EQ(ClipboardBytes(), std::string(edit.SelectedText()));

    // The program's own replacement still works and read-only stays on.
    edit.ReplaceSelection("ee", true);
    // The selection was still "ep" at 2 to 4: "ke", then "ee", then " me".
    EXPECT_EQ(edit.TextRange(0, -1), "keee me");
    QTest::keyClick(edit.Widget(), Qt::Key_Y);
    EXPECT_EQ(edit.TextRange(0, -1), "keee me");
}

// --- Mouse ----------------------------------------------------------------------------------

TEST(EditControlMouse, FilterGetsReleasesWithExactlyTheKeysHeld) {
    Window w;
    EditControl& edit = *w.edit;
    edit.ReplaceSelection("some text", true);
    std::vector<EditMouseNotice> seen;
    edit.mouseFilter = [&](const EditMouseNotice& m) {
        seen.push_back(m);
        return false;
    };
    const QPoint at(12, 6);
    const struct {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        EditMouseNotice::Button expected;
        bool ctrl, shift;
    } cases[] = {
        {Qt::LeftButton, Qt::NoModifier, EditMouseNotice::LeftUp, false, false},
        {Qt::LeftButton, Qt::ControlModifier, EditMouseNotice::LeftUp, true, false},
        {Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, EditMouseNotice::LeftUp, true,
         true},
        {Qt::RightButton, Qt::ShiftModifier, EditMouseNotice::RightUp, false, true},
        {Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, EditMouseNotice::RightUp, true,
         false},
    };
    for (const auto& c : cases) {
        seen.clear();
        QTest::mouseClick(edit.viewport(), c.button, c.modifiers, at);
        // A click is a press and a release, yet one notice is expected: the filter hears of the
        // release and not of the press.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].button, c.expected);
        EXPECT_EQ(seen[0].ctrl, c.ctrl);
        EXPECT_EQ(seen[0].shift, c.shift);
        // The notice's position is relative to the control and the click's to the viewport inside
        // it. Comparing them on the screen holds whatever the offset between the two.
        EXPECT_EQ(edit.mapToGlobal(seen[0].position), edit.viewport()->mapToGlobal(at));
    }
    seen.clear();
    QTest::mouseClick(edit.viewport(), Qt::MiddleButton, Qt::NoModifier, at);
    EXPECT_TRUE(seen.empty());
}

TEST(EditControlMouse, CtrlDragSelectsAStreamNotARectangle) {
    Window w;
    EditControl& edit = *w.edit;
    edit.ReplaceSelection("first line\r\nsecond line\r\nthird", true);
    // Turns a text position into a point a little inside its character, so that rounding at an
    // edge does not pick the neighbour.
    const auto point = [&](long pos) {
        return QPoint(static_cast<int>(SciCall(edit, Sci::SCI_POINTXFROMPOSITION, 0, pos)) + 1,
                      static_cast<int>(SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, pos)) + 3);
    };
    Notices n(edit);
    QTest::mousePress(edit.viewport(), Qt::LeftButton, Qt::ControlModifier, point(2));
    EXPECT_EQ(n.start, 2) << "the click's caret move is reported at once";
    EXPECT_EQ(n.end, 2);
    // The event is built by hand because QTest::mouseMove takes no modifiers. Ctrl and the held
    // left button must both be in it, or the control would not see a Ctrl+drag.
    QMouseEvent move(QEvent::MouseMove, point(16), edit.viewport()->mapToGlobal(point(16)),
                     Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(edit.viewport(), &move);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::ControlModifier, point(16));
    // The first line and its CR LF take 12 bytes, so 16 lies in the second line. Across two lines
    // a rectangle would hold other bytes than the run from 2 to 16, and more than one selection
    // would mean that Ctrl had added one.
    EXPECT_EQ(SciCall(edit, Sci::SCI_GETSELECTIONS), 1);
    EXPECT_EQ(SciCall(edit, Sci::SCI_SELECTIONISRECTANGLE), 0);
    EXPECT_EQ(edit.GetSelection().start, 2);
    EXPECT_EQ(edit.GetSelection().end, 16);
    EXPECT_EQ(n.start, 2);
    EXPECT_EQ(n.end, 16);
    EXPECT_EQ(n.changed, 0);
}

// --- Clipboard, undo, limit -----------------------------------------------------------------

TEST(EditControlText, CutAndCopyPutTheRawBytesOnTheClipboard) {
    EditControl edit;
    const std::string bytes("a\0b\r\n\xFF\x80", 7);
    edit.ReplaceSelection(bytes, true);
    edit.SetSelection(0, -1);
    edit.Copy();
    EXPECT_EQ(ClipboardBytes(), bytes);
    // Selects the NUL and the "b". A clipboard path that went through C strings would lose both.
    edit.SetSelection(1, 3);
    edit.Cut();
    EXPECT_EQ(ClipboardBytes(), std::string("\0b", 2));
    EXPECT_EQ(edit.TextRange(0, -1), std::string("a\r\n\xFF\x80", 5));

    // An empty selection copies nothing and leaves the clipboard as it was.
    edit.SetSelection(2, 2);
    edit.Copy();
    edit.Cut();
    EXPECT_EQ(ClipboardBytes(), std::string("\0b", 2));
}

TEST(EditControlText, UnrecordedReplacementNeverLeavesUndoAtWrongPlaces) {
    EditControl edit;
    edit.ReplaceSelection("ab", true);
    edit.ReplaceSelection("cd", true);
    // Added at the end, after every recorded change: the records still fit.
    edit.SetSelection(-1, -1);
    // false keeps this insertion out of the undo history. It lies behind the recorded "ab" and
    // "cd", whose positions stay right, so Undo can still remove "cd" from 2 to 4 and leave
    // "ab\r\n".
    edit.ReplaceSelection("\r\n", false);
    ASSERT_TRUE(edit.CanUndo());
    edit.Undo();
    EXPECT_EQ(edit.TextRange(0, -1), "ab\r\n");
    edit.ReplaceSelection("cd", true);  // caret after "ab"
    EXPECT_EQ(edit.TextRange(0, -1), "abcd\r\n");

    // Anywhere else: the history goes, so no undo lands at the wrong place.
    edit.SetSelection(0, 0);
    // An unrecorded byte at 0 moves everything after it by one, so undoing "cd" would now remove
    // the bytes at 2 and 3, "bc". Hence the whole history has to be dropped.
    edit.ReplaceSelection("X", false);
    EXPECT_FALSE(edit.CanUndo());
    edit.Undo();
    EXPECT_EQ(edit.TextRange(0, -1), "Xabcd\r\n");
}

TEST(EditControlText, ReplaceRangeReplacesWithoutSelectingAndClampsToTheText) {
    struct Case {
        std::int64_t start, end;
        std::string text;  // after "XY" replaced [start, end) of "0123456789"
        std::int64_t caret;
    };
    // Both ends are held to 0 and 10, and an end before the start counts as an empty range at the
    // start: {6, 3} inserts at 6 and removes nothing. The caret goes after the new text, at the
    // clamped start plus 2, so {50, 60} appends and gives 12.
    for (const Case& c : {Case{2, 5, "01XY56789", 4}, Case{0, 10, "XY", 2},
                          Case{8, 99, "01234567XY", 10}, Case{6, 3, "012345XY6789", 8},
                          Case{-4, 1, "XY123456789", 2}, Case{50, 60, "0123456789XY", 12}}) {
        EditControl edit;
        // The first text is not recorded, so the Undo below can take back just the ReplaceRange
        // and must stop at "0123456789".
        edit.ReplaceSelection("0123456789", false);
        edit.SetSelection(1, 1);
        int selections = 0;
        QObject::connect(&test::Component(edit), &QsciScintillaBase::QSCN_SELCHANGED,
                         [&](bool yes) { selections += yes; });
        edit.ReplaceRange(c.start, c.end, "XY", true);
        EXPECT_EQ(edit.TextRange(0, -1), c.text) << c.start << ".." << c.end;
        EXPECT_EQ(edit.GetSelection().start, c.caret) << c.start << ".." << c.end;
        EXPECT_EQ(edit.GetSelection().end, c.caret) << c.start << ".." << c.end;
        EXPECT_EQ(selections, 0) << "nothing was selected on the way";
        edit.Undo();
        EXPECT_EQ(edit.TextRange(0, -1), "0123456789") << "one undoable step";
    }
}

// With words wrapping, moving the caret to lines the background wrap has not reached yet lays
// out the lines a window around it, not every line before it (Ctrl+End in a large text
// would wait for all of them); the caret's line is shown.
TEST(EditControlWrap, CtrlEndLaysOutTheLinesAroundTheEndOnly) {
    Window w;
    EditControl& edit = *w.edit;
    edit.SetWordWrap(true);
    std::string text;
    const std::string line = std::string(300, 'w') + " words that wrap\r\n";
    // 6,000 lines of 318 bytes, each too wide for the window, which makes about 1.9 MB. After the
    // last CR LF comes one empty line, so the line count is 6,001.
    for (int i = 0; i < 6000; ++i) text += line;
    ASSERT_EQ(StreamIn(edit, text, false), 0);
    const long lines = SciCall(edit, Sci::SCI_GETLINECOUNT);
    // The display lines a text line has now (what is laid out so far).
    const auto height = [&](long l) {
        // The first display line of the next text line less that of this one. A line not yet
        // wrapped counts as one, which is how the test tells what has been laid out without
        // causing it.
        return SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(l + 1)) -
               SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(l));
    };
    const auto caretShown = [&] {
        const long first = SciCall(edit, Sci::SCI_GETFIRSTVISIBLELINE);
        const long caret = edit.LineFromPosition(edit.GetSelection().start);
        return caret >= first && caret < first + SciCall(edit, Sci::SCI_LINESONSCREEN);
    };
    ASSERT_EQ(height(lines / 2), 1) << "not laid out yet";
    QTest::keyClick(edit.Widget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(edit.GetSelection().start, edit.Length());
    // The lines before the end are laid out (each wraps in this window); the middle is not.
    EXPECT_GT(height(lines - 3), 1);
    EXPECT_EQ(height(lines / 2), 1) << "the middle waits for the background wrap";
    EXPECT_TRUE(caretShown());
    // The background wrap then reaches every line and keeps the end in the window.
    for (int i = 0; i < 4000 && height(lines / 2) == 1; ++i) QTest::qWait(5);
    // The wait before this is bounded, 4,000 rounds of 5 ms or some 20 seconds, so a background
    // wrap that does not reach the middle fails here and does not hang the run.
    EXPECT_GT(height(lines / 2), 1);
    QTest::qWait(50);
    EXPECT_TRUE(caretShown());
}

// Without a lower limit the text may grow by what memory allows, well past 2 GB.
TEST(EditControlText, TheTextLimitIsTheMemoryAvailable) {
    Window w;
    EditControl& edit = *w.edit;
    ASSERT_EQ(StreamIn(edit, std::string(100000, 'x'), false), 0);
    const std::int64_t available = AvailableMemory();
    ASSERT_GT(available, 0);
    // A buffer a sixth larger than the text has to fit, so the text can have about 6/7 of the
    // memory: with 7 GB available, 6 GB. The check below divides before it multiplies, which
    // rounds down and cannot overflow.
    const std::int64_t limit = edit.TextLimit();
    // Past the room reserved for the loaded text the text moves to a buffer a sixth larger,
    // which has to fit in what is available.
    EXPECT_GE(limit, available / 7 * 6);
    EXPECT_LT(limit, available);
    if (available > (std::int64_t{1} << 31)) {
        EXPECT_GT(limit, 0x7FFFFFFD) << "no 32-bit limit of its own";
    }
    edit.SetTextLimit(100010);
    EXPECT_EQ(edit.TextLimit(), 100010) << "a lower limit still holds";
}

TEST(EditControlText, TheTextLimitKeepsWhatFitsAndReports) {
    Window w;
    EditControl& edit = *w.edit;
    edit.SetTextLimit(10);
    Notices n(edit);
    const std::string bytes = "0123456789abcdefghijklmno";
    // The pieces are 4 bytes each: two fit whole and of the third the first 2, which makes 10.
    // There is one OutOfSpace notice for the stream, not one for each piece refused.
    EXPECT_EQ(StreamIn(edit, bytes, false, 4), EditControl::kStreamOutOfSpace);
    EXPECT_EQ(edit.TextRange(0, -1), "0123456789");
    EXPECT_EQ(n.outOfSpace, 1);

    n.Reset();
    QTest::keyClick(edit.Widget(), Qt::Key_Z);
    EXPECT_EQ(edit.Length(), 10);
    EXPECT_EQ(n.outOfSpace, 1);
    // A refused key reports the lack of room but no change, since the text is as it was.
    EXPECT_EQ(n.changed, 0);

    // Replacing a selection may use the room the selection frees.
    edit.SetSelection(0, 4);
    n.Reset();
    // Removing 4 of the 10 bytes leaves room for 4, so "ABCD" of the seven goes in and the rest is
    // dropped and reported.
    edit.ReplaceSelection("ABCDEFG", true);
    EXPECT_EQ(edit.TextRange(0, -1), "ABCD456789");
    EXPECT_EQ(n.outOfSpace, 1);

    edit.SetSelection(0, 1);
    // The selected byte frees room for one, and half a line end must not go in. The refusal has to
    // come before the selection is removed: the next key replaces that same byte.
    QTest::keyClick(edit.Widget(), Qt::Key_Return);
    EXPECT_EQ(edit.TextRange(0, -1), "ABCD456789") << "CR LF needs two bytes";
    QTest::keyClick(edit.Widget(), Qt::Key_Q);
    EXPECT_EQ(edit.TextRange(0, -1), "qBCD456789") << "one byte for one byte fits";

    edit.SetSelection(9, 10);
    // The selection's one byte is the room there is, so "x" goes in and the stream ends with the
    // out-of-space result.
    EXPECT_EQ(StreamIn(edit, "xyz", true), EditControl::kStreamOutOfSpace);
    EXPECT_EQ(edit.TextRange(0, -1), "qBCD45678x");
}

// --- Selection and lines --------------------------------------------------------------------

TEST(EditControlSelection, SetSelectionFollowsExSetSel) {
    EditControl edit;
    edit.ReplaceSelection("0123456789", true);
    // A start of -1 puts both ends at the end of the text, whatever the other value is. A negative
    // end after a real start means the end of the text, and larger values are cut to 10. {7, 3}
    // selects 3 to 7 with the caret at 3, since the caret goes where the second value points.
    const struct {
        std::int64_t start, end;
        std::int64_t wantStart, wantEnd, wantCaret;
    } cases[] = {
        {0, -1, 0, 10, 10},     {-1, -1, 10, 10, 10}, {-1, 4, 10, 10, 10}, {2, 100, 2, 10, 10},
        {100, 200, 10, 10, 10}, {7, 3, 3, 7, 3},      {4, 4, 4, 4, 4},     {6, -5, 6, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.end));
        // No case expects 5 to 6, so a call that did nothing would fail.
        edit.SetSelection(5, 6);
        edit.SetSelection(c.start, c.end);
        EXPECT_EQ(edit.GetSelection().start, c.wantStart);
        EXPECT_EQ(edit.GetSelection().end, c.wantEnd);
        EXPECT_EQ(SciCall(edit, Sci::SCI_GETCURRENTPOS), c.wantCaret);
    }
}

TEST(EditControlLines, LinesCountEveryKindOfLineEnd) {
    EditControl edit;
    // Lines: "a" CR, "b" LF, "c" CR LF, "d" LF, "" CR, "e".
    edit.ReplaceSelection("a\rb\nc\r\nd\n\re", true);
    EXPECT_EQ(edit.LineCount(), 6);
    const std::int64_t lineOf[] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 5, 5};
    for (std::int64_t p = 0; p < static_cast<std::int64_t>(std::size(lineOf)); ++p)
        EXPECT_EQ(edit.LineFromPosition(p), lineOf[p]) << "position " << p;
    // Positions outside the text are taken as its nearest end: the last line past the end, the
    // first for negative ones.
    EXPECT_EQ(edit.LineFromPosition(1000), 5);
    EXPECT_EQ(edit.LineFromPosition(-3), 0);
    edit.ClearAll();
    EXPECT_EQ(edit.LineCount(), 1);
}

// The line index after text goes in whole, in chunks that split CR LF pairs, and in pieces
// put in the middle of lines and of CR LF pairs: each line starts after CR, LF or CR LF.
TEST(EditControlLines, LineStartsFollowEveryInsertion) {
    std::uint32_t x = 12345;
    const auto next = [&x] {
        // A xorshift generator. Its state must not be 0, which would stay 0 for good.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    // Runs of text of every length around eight bytes, between line ends of each kind.
    const auto text = [&](std::size_t n) {
        // 0x0B lies between LF and CR, and 0x8D is CR with the high bit set. A scan that tests a
        // range, or several bytes at a time with the top bit ignored, would take them for line
        // ends.
        static const char kBytes[] = {'a', ' ', '\0', '\xC3', '\xA9', '\x0B', '\x8D', 'z'};
        static const char* const kEnds[] = {"\r", "\n", "\r\n", "\n\r", "\r\r\n"};
        std::string t;
        while (t.size() < n) {
            // Up to 19 plain bytes and then a line end, so the text ends with one and may run past
            // n by up to 21 bytes.
            for (std::uint32_t k = next() % 20; k > 0; --k) t += kBytes[next() % 8];
            t += kEnds[next() % 5];
        }
        return t;
    };
    const auto starts = [](const std::string& t) {
        std::vector<std::int64_t> s{0};
        for (std::size_t i = 0; i < t.size(); ++i) {
            // The CR of a CR LF is passed over and its LF adds the start, so the pair makes one
            // line and not two.
            if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
            if (t[i] == '\r' || t[i] == '\n') s.push_back(static_cast<std::int64_t>(i + 1));
        }
        return s;
    };
    // An ASSERT in a lambda leaves the lambda and not the test, so after a failure here the
    // remaining chunk sizes still run.
    const auto check = [&](const EditControl& edit, const std::string& t) {
        const std::vector<std::int64_t> want = starts(t);
        ASSERT_EQ(SciCall(edit, Sci::SCI_GETLINECOUNT), static_cast<long>(want.size()));
        for (std::size_t line = 0; line < want.size(); ++line)
            ASSERT_EQ(SciCall(edit, Sci::SCI_POSITIONFROMLINE, line), want[line])
                << "line " << line;
    };
    const std::string whole = text(20000);
    // Single bytes split each CR LF; 8 and 9 make pieces of just one eight-byte step and one byte
    // over; 4096 covers many lines in one piece.
    for (std::size_t chunk : {1u, 3u, 8u, 9u, 4096u}) {
        SCOPED_TRACE("in chunks of " + std::to_string(chunk));
        EditControl edit;
        ASSERT_EQ(StreamIn(edit, whole, false, chunk), 0);
        check(edit, whole);
    }
    SCOPED_TRACE("pieces put anywhere");
    EditControl edit;
    // A plain string gets the same insertions, so the text and line starts expected at the end do
    // not depend on the control.
    std::string mirror;
    for (int i = 0; i < 400; ++i) {
        const std::string piece = text(1 + next() % 40);
        // The size plus one lets a piece go at the very end, and while the text is still empty the
        // remainder by 1 gives 0.
        const auto at = static_cast<std::int64_t>(next() % (mirror.size() + 1));
        edit.SetSelection(at, at);
        edit.ReplaceSelection(piece, false);
        mirror.insert(static_cast<std::size_t>(at), piece);
    }
    // The bytes are compared first: with a different text, wrong line starts would say nothing
    // about the index.
    ASSERT_EQ(edit.TextRange(0, -1), mirror);
    check(edit, mirror);
}

TEST(EditControlLines, WrappingCountsDisplayLines) {
    Window w;
    EditControl& edit = *w.edit;
    std::string text;
    // 300 bytes without a line end, wider than the window, so the text has two lines but, once
    // wrapped, more than three display lines.
    for (int i = 0; i < 60; ++i) text += "word ";
    text += "\r\nend";
    edit.ReplaceSelection(text, true);
    edit.SetWordWrap(true);
    ASSERT_TRUE(edit.WordWrap());
    // Lets the wrap, which may run in the background, finish before the lines are counted.
    QTest::qWait(50);
    QCoreApplication::processEvents();

    const std::int64_t lines = edit.LineCount();
    EXPECT_GT(lines, 3);
    // The "e" of "end": the text is 300 + 2 + 3 = 305 bytes long, so this is 302.
    const std::int64_t endLine = static_cast<std::int64_t>(text.size()) - 3;
    EXPECT_EQ(edit.LineFromPosition(endLine), lines - 1);
    EXPECT_EQ(edit.LineFromPosition(edit.Length()), lines - 1);
    std::int64_t previous = 0;
    // Going through the text byte by byte, the display line may stay the same or rise by one. A
    // fall or a jump would mean that a wrapped row was counted wrongly; the last value must be the
    // last line.
    for (std::int64_t p = 0; p <= edit.Length(); ++p) {
        const std::int64_t line = edit.LineFromPosition(p);
        ASSERT_GE(line, previous) << "position " << p;
        ASSERT_LE(line, previous + 1) << "position " << p;
        previous = line;
    }
    EXPECT_EQ(previous, lines - 1);
    // The first wrapped line holds whole words: the caret's own display line agrees.
    edit.SetSelection(0, 0);
    QTest::keyClick(edit.Widget(), Qt::Key_End);
    // End stops at the edge of the first display line. That position can belong to either row, so
    // the bytes on both sides of it are checked and not the position itself.
    EXPECT_EQ(edit.LineFromPosition(edit.GetSelection().end - 1), 0);
    EXPECT_EQ(edit.LineFromPosition(edit.GetSelection().end + 1), 1);

    edit.SetWordWrap(false);
    // With wrapping off the count is of text lines again, which shows that nothing of the wrapped
    // layout is kept.
    EXPECT_EQ(edit.LineCount(), 2);
    EXPECT_EQ(edit.LineFromPosition(endLine), 1);
}

}  // namespace
}  // namespace vemlo
