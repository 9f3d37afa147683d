// The Format commands' questions and reports: the Argument box of Fill, Xor and the
// function code (the passphrase, Patch's arguments and the digest box are core/prompts.h,
// shared with the Direct menu), the second file of Mask and Compare, Patch's message.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/app_state.h"
#include "core/prompts.h"
#include "sys/file_mapping.h"

namespace vemlo {

struct FileDialogRecord;

// Fill: true with a non-empty answer in record.First(); cancelled or empty: false.
bool AskFillByte(Ui& ui, PromptRecord& record);
// Xor: asks again until the answer is one hexadecimal pair; false when cancelled.
bool AskXorKey(Ui& ui, PromptRecord& record);
// The function code, typed in clear; false when cancelled (the answer may still be empty).
bool AskFunctionCode(Ui& ui, PromptRecord& record);

// The second file of Mask (at least `length` bytes) and Compare (exactly, equalSize): the
// Open dialog, then the file mapped read-only into `mapping`. Returns its bytes, or nullptr
// when the user cancelled or the file cannot be used (reported: the mapping's own report,
// or invalid data for the wrong size). Only one comparison file is open at a time.
const std::uint8_t* ChooseComparisonFile(AppContext& context, FileDialogRecord& dialogs,
                                         FileMapping& mapping, std::uint64_t length,
                                         bool equalSize);
void ReleaseComparisonFile(FileMapping& mapping);

}  // namespace vemlo
