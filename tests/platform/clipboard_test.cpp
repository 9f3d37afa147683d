// The raw-bytes clipboard: our bytes back exactly, a text form for other programs, and other
// programs' text encoded per locale.
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <string>

#include "platform/text.h"

namespace vemlo {
namespace {

// The counter is an int because a char could not hold 256 and the loop would never end. The result
// has each byte value once, NUL included.
std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST(Clipboard, OurBytesComeBackExactly) {
    // Lengths are passed explicitly since a plain literal would stop at its first NUL: the third
    // case is nine bytes, with the NUL eighth. The empty string must still count as our own copy.
    for (const std::string& bytes :
         {AllBytes(), std::string("\0\0", 2), std::string("a\r\nb\n\rc\0d", 9), std::string()}) {
        SetClipboardBytes(bytes);
        EXPECT_EQ(ClipboardBytes(), bytes);
        EXPECT_TRUE(ClipboardHoldsOwnCopy());
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(mime->data("text/plain"),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
}

TEST(Clipboard, OtherProgramsReadTheTextItShows) {
    // 0xFF can't occur in UTF-8, so the text shown is compared with DecodeText of the same seven
    // bytes, not with a literal.
    SetClipboardBytes(std::string("caf\xC3\xA9 \xFF", 7));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), DecodeText(std::string("caf\xC3\xA9 \xFF", 7)));
    EXPECT_TRUE(ClipboardHasText());
}

TEST(Clipboard, ForeignTextIsEncodedPerLocale) {
    // Setting the text through QClipboard stands in for another program, bypassing
    // SetClipboardBytes.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("na\xC3\xAFve\r\nline"));
    EXPECT_EQ(ClipboardBytes(), EncodeText(QString::fromUtf8("na\xC3\xAFve\r\nline")));
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_FALSE(ClipboardHoldsOwnCopy());
}

TEST(Clipboard, NoTextMeansEmptyAndHasTextFalse) {
    // The clipboard takes ownership in setMimeData, so the test must not delete this.
    auto* image = new QMimeData;
    image->setData("image/png", QByteArray("\x89PNG", 4));
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_EQ(ClipboardBytes(), "");
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(ClipboardHasText());
}

}  // namespace
}  // namespace vemlo
