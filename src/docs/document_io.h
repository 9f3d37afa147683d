// Moving the document between files and the Edit control (loading with its filters and the
// ".LOG" stamp, saving without ever destroying the previous file), and between memory
// buffers and the control.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/app_state.h"

namespace vemlo {

class EditControl;

// A memory stream's position: bytes still to hand over (in) or room left (out), and bytes
// already taken from or put into the buffer. Each stream call has its own.
struct MemoryStreamState {
    std::int64_t remaining = 0;
    std::int64_t offset = 0;
};

// Loads a file as the whole document (insert false) or over the selection (insert true).
// True when the whole file was read in. Reports its failures unless they are suppressed.
bool LoadDocument(AppContext& context, const std::string& path, bool insert);
// Writes the whole text or the selection to the file (see ReplaceFileContents: the old file
// stays whole until the new one is complete). True when everything was written; saving the
// document's own file remembers its new identity.
bool SaveDocument(AppContext& context, const std::string& path, bool selectionOnly);

// Added to the report of a save that failed while rewriting the file in place.
inline constexpr const char* kDamagedFileText =
    "The file on disk is damaged: it holds only part of the text. The whole text was kept: the "
    "next start offers to finish writing it.";

// The memory stream callbacks over `base`, as the Edit control's streams call them.
int StreamInFromMemory(MemoryStreamState& state, const std::uint8_t* base, char* destination,
                       int wanted, int* got);
int StreamOutToMemory(MemoryStreamState& state, std::uint8_t* base, const char* source, int count,
                      int* written);

// The bytes streamed in place of the selection (or the whole text).
void StreamBytesIn(AppContext& context, std::span<const std::uint8_t> bytes, bool selectionOnly);
// The selection (or whole text) streamed out into the buffer; returns the bytes produced.
std::int64_t StreamBytesOut(AppContext& context, std::span<std::uint8_t> buffer,
                            bool selectionOnly);

}  // namespace vemlo
