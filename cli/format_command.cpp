// `format OP`: standard input read whole, one Format operation run once over it, the result
// written to standard output (large input of the operations that allow it runs in pieces,
// format_stream.h). Refusals print the error's text and write nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "commands.h"
#include "direct/file_mapping.h"
#include "format_stream.h"
#include "passphrase_input.h"
#include "platform/errors.h"
#include "tool_io.h"
#include "transform/base64.h"
#include "transform/byte_ops.h"
#include "transform/case_map.h"
#include "transform/compare.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/hex.h"
#include "transform/line_ops.h"
#include "transform/patch.h"
#include "transform/rc4.h"
#include "transform/sha1.h"
#include "transform/sort_lines.h"

namespace vemlo::tool {

namespace {

// What one operation gets: the input (size L, at least three spare bytes), its arguments
// and modifiers. It leaves its result in `in` or, after Output(), in `out`, and returns an
// exit status; text results go straight to standard output.
struct Run {
    Buffer& in;
    const std::vector<std::string>& args;
    const Modifiers& mods;
    Buffer out;
    bool resultInInput = true;
    bool writeResult = true;
    StderrReporter reporter;

    std::span<std::uint8_t> data() { return {in.data(), in.size()}; }
    CaseMode caseMode() const { return LocaleIsUtf8() ? CaseMode::kUtf8 : CaseMode::kLatin1; }
    int Text(const std::string& line) {
        writeResult = false;
        const std::string text = line + "\n";
        return WriteOutput(text.data(), text.size(), reporter) ? kExitOk : kExitFileError;
    }
    int SetLength(std::size_t n) {
        in.Resize(n);
        return kExitOk;
    }
    int SetLength(const SizeResult& r) { return r ? SetLength(r.size) : Refuse(r.refusal); }
    // An output buffer of n bytes (plus the spare ones).
    bool Output(std::size_t n) {
        resultInInput = false;
        if (out.Reserve(n)) return true;
        reporter.ShowLastErrorBox();
        return false;
    }
};

// Maps FILE read-only for Mask and Compare; false (reported) when it cannot be.
bool MapSecondFile(Run& run, FileMapping& mapping) {
    std::uint64_t size = 0;
    return MapWholeFile(mapping, run.args[0], &size, false, run.reporter) != nullptr;
}

int Answered(const std::string& answer) {
    return answer.size() <= kAnswerLimit ? kExitOk : Refuse(kErrorInvalidParameter);
}

int WithPassphrase(Run& run, void (*engine)(std::span<std::uint8_t>, Passphrase&)) {
    Passphrase passphrase;
    const int status = GetPassphrase(run.mods.passphraseFd, passphrase);
    if (status != kExitOk) return status;
    engine(run.data(), passphrase);
    return kExitOk;
}

struct Operation {
    std::size_t argCount;
    std::function<int(Run&)> run;
};

const std::map<std::string, Operation>& Operations() {
    static const std::map<std::string, Operation> ops = {
        {"lower",
         {0,
          [](Run& r) {
              LowerCase(r.data(), r.caseMode());
              return kExitOk;
          }}},
        {"upper",
         {0,
          [](Run& r) {
              if (r.mods.shift)
                  CapitaliseWords(r.data());
              else
                  UpperCase(r.data(), r.caseMode());
              return kExitOk;
          }}},
        {"fill",
         {1,
          [](Run& r) {
              if (int s = Answered(r.args[0])) return s;
              const auto fill = FillByteFromAnswer(r.args[0]);
              if (!fill) return Refuse(kErrorInvalidParameter);
              FillBytes(r.data(), *fill);
              return kExitOk;
          }}},
        {"trim",
         {0,
          [](Run& r) {
              return r.SetLength(TrimSpaces(r.data(), TrimModeFor(r.mods.ctrl, r.mods.shift)));
          }}},
        {"unwrap", {0, [](Run& r) { return r.SetLength(UnwrapLines(r.data(), r.mods.ctrl)); }}},
        {"tabs",
         {0,
          [](Run& r) {
              TabsToSpaces(r.data());
              return kExitOk;
          }}},
        {"wipe",
         {0,
          [](Run& r) {
              WipeNonAscii(r.data());
              return kExitOk;
          }}},
        {"eol",
         {0,
          [](Run& r) {
              switch (LineEndsFor(r.mods.ctrl, r.mods.shift)) {
                  case LineEnds::kUnix:
                      return r.SetLength(LineEndsToUnix(r.data()));
                  case LineEnds::kMac:
                      return r.SetLength(LineEndsToMac(r.data()));
                  case LineEnds::kDos:
                      break;
              }
              if (!r.Output(2 * r.in.size())) return kExitFileError;
              r.out.Resize(LineEndsToDos(r.data(), r.out.data()));
              return kExitOk;
          }}},
        {"blank", {0, [](Run& r) { return r.SetLength(DeleteBlankLines(r.data())); }}},
        {"sort",
         {0,
          [](Run& r) {
              return r.SetLength(SortLines({r.in.data(), r.in.capacity()}, r.in.size(), r.mods.ctrl,
                                           r.caseMode()));
          }}},
        {"reverse",
         {0,
          [](Run& r) {
              ReverseBytes(r.data());
              return kExitOk;
          }}},
        {"shuffle",
         {0,
          [](Run& r) {
              ShuffleBytes(r.data());
              return kExitOk;
          }}},
        {"rot13",
         {0,
          [](Run& r) {
              Rot13Bytes(r.data());
              return kExitOk;
          }}},
        {"flip",
         {0,
          [](Run& r) {
              Complement(r.data());
              return kExitOk;
          }}},
        {"xor",
         {1,
          [](Run& r) {
              const auto key = XorKeyFromAnswer(r.args[0]);
              if (!key) return Refuse(kErrorInvalidParameter);
              XorBytes(r.data(), *key);
              return kExitOk;
          }}},
        {"mask",
         {1,
          [](Run& r) {
              FileMapping mask;
              if (!MapSecondFile(r, mask)) return kExitFileError;
              if (mask.size() < r.in.size()) return Refuse(kErrorInvalidData);
              XorWithMask(r.data(), mask.bytes());
              return kExitOk;
          }}},
        {"rc4",
         {0,
          [](Run& r) {
              return WithPassphrase(r, [](std::span<std::uint8_t> d, Passphrase& p) {
                  Rc4WithKey(d, {p.data(), p.size()});
              });
          }}},
        {"halvane",
         {0,
          [](Run& r) {
              return WithPassphrase(r, [](std::span<std::uint8_t> d, Passphrase& p) {
                  HalvaneWithKey(d, {p.data(), p.size()});
              });
          }}},
        {"hex",
         {0,
          [](Run& r) {
              if (r.mods.ctrl) return r.SetLength(HexTextToBytes(r.data()));
              if (!r.Output(2 * r.in.size())) return kExitFileError;
              r.out.Resize(BytesToHex(r.data(), r.out.data()));
              return kExitOk;
          }}},
        {"base64",
         {0,
          [](Run& r) {
              if (r.mods.ctrl) return r.SetLength(Base64DecodeText(r.data(), r.in.data()));
              if (!r.Output(Base64EncodedLength(r.in.size()) + 1)) return kExitFileError;
              r.out.Resize(Base64Encode(r.data(), r.out.data()));
              return kExitOk;
          }}},
        {"sha1", {0, [](Run& r) { return r.Text(Sha1DigestText(Sha1Of(r.data()))); }}},
        {"compare",
         {1,
          [](Run& r) {
              FileMapping file;
              if (!MapSecondFile(r, file)) return kExitFileError;
              if (file.size() != r.in.size()) return Refuse(kErrorInvalidData);
              return r.Text(CompareMessage(r.data(), file.bytes()));
          }}},
        {"patch",
         {2,
          [](Run& r) {
              const std::string& find = r.args[0];
              const std::string& replace = r.args[1];
              if (find.size() > kAnswerLimit || !PatchArgumentsValid(find, replace))
                  return Refuse(kErrorInvalidParameter);
              std::uint8_t f[kAnswerLimit / 2], p[kAnswerLimit / 2];
              const std::size_t m = PatchArgumentToBytes(find, f);
              PatchArgumentToBytes(replace, p);
              const std::uint64_t count = PatchScan(r.data(), {f, m}, {p, m});
              r.reporter.ShowInformationBox(PatchMessage(count));
              return kExitOk;
          }}},
    };
    return ops;
}

}  // namespace

int RunFormat(const std::string& op, const std::vector<std::string>& args,
              const Modifiers& modifiers) {
    const auto it = Operations().find(op);
    if (it == Operations().end() || it->second.argCount != args.size()) return -1;

    if (const auto status = MappedFormat(op, modifiers)) return *status;
    Buffer input;
    StderrReporter reporter;
    bool ended = false;
    if (!ReadUpTo(STDIN_FILENO, input, kPieceSize, &ended)) {
        reporter.ShowLastErrorBoxWithName(kStandardInput);
        return kExitFileError;
    }
    if (!ended) {
        std::optional<std::uint64_t> total;
        struct stat st;
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size >= at)
            total = input.size() + static_cast<std::uint64_t>(st.st_size - at);
        if (const auto status = StreamFormat(op, args, modifiers, input, total)) return *status;
        if (!ReadAll(STDIN_FILENO, input)) {
            reporter.ShowLastErrorBoxWithName(kStandardInput);
            return kExitFileError;
        }
    }
    Run run{input, args, modifiers, {}, true, true, {}};
    const int status = it->second.run(run);
    if (status != kExitOk || !run.writeResult) return status;
    const Buffer& result = run.resultInInput ? run.in : run.out;
    return WriteOutput(result.data(), result.size(), reporter) ? kExitOk : kExitFileError;
}

}  // namespace vemlo::tool
