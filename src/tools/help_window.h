// Help Topics (F1): the help document, shown read-only on a pale yellow background, after the
// check for a known faulty small rich edit library.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "platform/ui.h"
#include "transform/rtf_reader.h"

class QDialog;
class QTextDocument;

namespace vemlo {

inline constexpr std::string_view kFaultyLibraryWarning =
    "Vemlo has detected a buggy system component. Do not edit binary\n"
    "data, to avoid corrupting it. This bug affects other applications too,\n"
    "eg. open a zip file in Notepad (Win 2k/XP) and just save it. The file\n"
    "will not unzip now. To fix this issue with Vemlo, copy Riched32.dll\n"
    "(~200kB) to Vemlo's folder. Visit the website for more info.";
inline constexpr std::uint64_t kSmallestSoundLibrary = 0x18000;  // 98,304 bytes
// The background, 0x00BBGGRR: pale yellow.
inline constexpr std::uint32_t kHelpBackground = 0xCCFFFF;

// The size of the first "riched32.dll" found in the program's folder, the current folder or
// a folder of PATH, or all ones when there is none or it cannot be opened.
std::uint64_t RichEditLibrarySize(const std::string& programFolder);

// The rich-text document a reader result shows: fonts by family, sizes, colours, indents
// and tab stops as the RTF gives them (twips at 96 dots an inch).
std::unique_ptr<QTextDocument> BuildRichText(const RtfDocument& rtf);

// The help window: a dialog with the help document, read-only, without a selection.
class HelpWindow : public Dialog {
  public:
    explicit HelpWindow(std::string_view rtf) : rtf_(rtf) {}
    std::string_view Kind() const override { return "Help window"; }
    bool Exec(QWidget* owner) override;
    // The view, built but not shown (Exec shows it modally).
    std::unique_ptr<QDialog> MakeView(QWidget* owner) const;

  private:
    std::string_view rtf_;
};

// Command 10016. Returns 0.
int ShowHelp(AppContext& context);

}  // namespace vemlo
