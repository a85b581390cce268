#include "cli/CliCommands.h"

#include "base/CommitGroup.h"
#include "base/FileError.h"
#include "base/FileNames.h"
#include "base/Folders.h"
#include "base/NamedTemporaryFiles.h"
#include "base/OrderedJobs.h"
#include "base/SafeOutputFile.h"
#include "base/SecretMemory.h"
#include "browse/Extensions.h"
#include "browse/FolderListing.h"
#include "browse/PhotoFolderScan.h"
#include "cipher/BatchEncryption.h"
#include "cipher/CodeTextFile.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/FolderWritingKeys.h"
#include "cipher/PhotoFormat.h"
#include "cipher/ReadingRule.h"
#include "cipher/SealedPhotoName.h"
#include "cipher/SealedPlainPhoto.h"
#include "cipher/SealedUpgrade.h"
#include "cli/TerminalCode.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>

namespace umbravue::cli {

namespace fs = std::filesystem;

namespace {

const char* const GeneralHelp =
    "usage: umbravue-cli COMMAND [OPTIONS] FILE...\n"
    "Commands:\n"
    "  encrypt   encrypt photos into DIR/Шифрованное фото/\n"
    "  decrypt   decrypt .zelt photos into DIR/Дешифрованное фото/\n"
    "  check     tell for each .zelt photo: ok, wrong code, damaged or missing\n"
    "  upgrade   rewrite .zelt photos of the older format as sealed ones, in place\n"
    "--version prints the version and ends.\n"
    "'umbravue-cli COMMAND --help' describes a command. The code is read from --code-file FILE\n"
    "or asked on the terminal; it is never taken from the command line.\n";

const char* const EncryptHelp =
    "usage: umbravue-cli encrypt [--all] [--format zelt|sealed] --out DIR [--code-file FILE]\n"
    "       PHOTO...\n"
    "Writes each PHOTO encrypted as DIR/Шифрованное фото/NAME.zelt (the folder is created when\n"
    "missing). With --all, every photo of each named photo's folder whose extension is .jpg,\n"
    ".jpeg, .bmp, .png, .gif, .tif, .tiff, .jpa, .jpe, .jfif, .dib, .rle, .wmf, .emf, .ico,\n"
    ".heic, .heif, .avif, .webp, .jxl or a camera RAW one (.dng, .cr2, .cr3, .nef, .arw, .orf,\n"
    ".rw2, .raf), and every video told by its first bytes whose extension is .mp4, .mov, .m4v,\n"
    ".3gp, .mkv, .webm or .avi; one level, no sub-folders. Existing targets are passed over\n"
    "and reported. A video is read and written a chunk at a time, whatever its size.\n"
    "--format sealed writes sealed files: authenticated, the code slow to guess, the photo's\n"
    "name and exact size hidden: each file is named by a keyed hash of the photo's name (the\n"
    "same name under the same code in the same folder always gets the same one) and padded\n"
    "to a size class (recommended). The default, zelt, is the older format every version reads.\n"
    "Exit status: 0 all done, 1 some passed over or stopped, 2 usage or input error,\n"
    "3 the disk is full: the run stopped there, the files written before stay.\n";

const char* const DecryptHelp =
    "usage: umbravue-cli decrypt [--sealed-only] --out DIR [--code-file FILE] FILE.zelt...\n"
    "Writes each photo byte for byte as DIR/Дешифрованное фото/NAME: a sealed photo that hides\n"
    "its name under the name sealed in it, any other under its file's name with its recorded\n"
    "extension; both formats are read. A sealed photo that fails its check is not written. "
    "Existing targets, photos of another code and damaged files are passed over\n"
    "and reported; a photo that cannot be read or written is reported and the run goes on.\n"
    "A photo of the older format is not authenticated (it can be forged from one known photo\n"
    "under the same code): each one written is noted; --sealed-only passes them over.\n"
    "Exit status: 0 all done, 1 some passed over or stopped, 2 usage or input error,\n"
    "3 the disk is full: the run stopped there, the photos written before stay.\n";

const char* const CheckHelp =
    "usage: umbravue-cli check [--sealed-only] [--code-file FILE] FILE.zelt...\n"
    "Prints one line per file: ok, ok (older format, not authenticated), not authenticated,\n"
    "wrong code, damaged or missing. Both formats are read; a sealed photo is ok only when\n"
    "every byte of it passes its check. A photo of the older format can be forged from one\n"
    "known photo under the same code; --sealed-only calls each one not authenticated.\n"
    "Exit status: 0 all ok, 1 some not ok, 2 usage or input error.\n";

const char* const UpgradeHelp =
    "usage: umbravue-cli upgrade [--code-file FILE] FILE.zelt...\n"
    "       umbravue-cli upgrade --all [--code-file FILE] DIR...\n"
    "Rewrites each .zelt photo of the older format or an earlier sealed one as a sealed one\n"
    "that hides its name and size, with the same mode, and renames it to its hidden name. The\n"
    "new file is written whole beside it, read back and compared, and only then takes the old\n"
    "file's place: an interrupted run leaves every photo in one file, old or sealed. With\n"
    "--all, every .zelt file of each DIR (one level). Prints one line per file: upgraded (and\n"
    "its new name), already sealed, wrong code, damaged, missing or its new name is taken;\n"
    "the last four are left as they are. A sealed file is read whole, as check reads it:\n"
    "already sealed means it opens.\n"
    "Exit status: 0 all upgraded or sealed already, 1 some passed over or stopped, 2 usage or\n"
    "input error, 3 the disk is full: the run stopped there, the files upgraded before stay.\n";

// What `check` says of a photo of the older format that opens, and what `decrypt` notes of
// one it writes: it may be a forgery made without the code.
const char* const OlderFormatOk = "ok (older format, not authenticated)";
const char* const OlderFormatNote = "older format, not authenticated";

struct Options {
    std::string command;
    bool help = false;
    bool all = false;
    bool sealed = false;                                             // --format sealed
    cipher::ReadingMode reading = cipher::ReadingMode::BothFormats;  // --sealed-only
    std::optional<fs::path> out;
    std::optional<fs::path> codeFile;
    std::vector<fs::path> files;
};

// A mistake in how the program was called. runCli prints the message behind the command's name and
// returns UsageOrInputError.
struct UsageError {
    std::string message;
};

// No space left, or the user's quota used up: nothing more can be written, so a run stops at
// the first such failure instead of trying every file that is left.
bool isDiskFull(const base::FileError& error)
{
    // EDQUOT has no name in std::errc, so its condition is built from the number.
    return error.code() == std::errc::no_space_on_device ||
           error.code() == std::error_condition(EDQUOT, std::generic_category());
}

// An option the companion knows, by its whole name, and the commands that take it.
struct KnownOption {
    std::string_view name;
    bool takesValue;
    std::vector<std::string_view> commands;  // empty: every command
};

// The option of this name that `command` takes; none for any other word, a shortened name
// too: a code typed after "--code" must never be taken for a code file's name.
const KnownOption* knownOption(std::string_view name, std::string_view command)
{
    static const std::vector<KnownOption> Known = {
        {"--help", false, {}},
        {"--all", false, {"encrypt", "upgrade"}},
        {"--out", true, {"encrypt", "decrypt"}},
        {"--code-file", true, {}},
        {"--format", true, {"encrypt"}},
        {"--sealed-only", false, {"decrypt", "check"}},
    };
    for (const KnownOption& known : Known)
        if (known.name == name &&
            (known.commands.empty() || std::find(known.commands.begin(), known.commands.end(),
                                                 command) != known.commands.end()))
            return &known;
    return nullptr;
}

void apply(Options& options, std::string_view name, const std::string& value)
{
    if (name == "--help") {
        options.help = true;
    } else if (name == "--all") {
        options.all = true;
    } else if (name == "--out") {
        options.out = value;
    } else if (name == "--code-file") {
        options.codeFile = value;
    } else if (name == "--format") {
        if (value != "zelt" && value != "sealed") throw UsageError{"--format is zelt or sealed"};
        options.sealed = value == "sealed";
    } else if (name == "--sealed-only") {
        options.reading = cipher::ReadingMode::SealedOnly;
    }
}

// The usual rules of command-line options: --out DIR and --out=DIR alike, options before or
// after the files, and everything after "--" a file, even when it starts with a dash. A word
// the user got wrong is named in the usage error without what followed it, which may be
// the code itself.
Options parse(const std::vector<std::string>& args)
{
    Options options;
    options.command = args.front();
    bool onlyFiles = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (onlyFiles || word.size() < 2 || word.front() != '-') {
            options.files.emplace_back(word);
        } else if (word == "--") {
            onlyFiles = true;
        } else if (word == "-h") {
            options.help = true;
        } else if (word[1] != '-') {
            throw UsageError{"unknown option " + word.substr(0, 2)};
        } else {
            const std::size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            const KnownOption* known = knownOption(name, options.command);
            if (known == nullptr) throw UsageError{"unknown option " + name};
            std::string value;
            if (equals != std::string::npos) {
                if (!known->takesValue) throw UsageError{name + " takes no value"};
                value = word.substr(equals + 1);
            } else if (known->takesValue) {
                if (i + 1 == args.size()) throw UsageError{name + " needs a value"};
                value = args[++i];
            }
            apply(options, name, value);
        }
    }
    return options;
}

// The output folder of encrypt and decrypt, made with its parents when missing, as users
// expect of an output folder; the levels made go again if the command leaves them empty.
base::OutputFolder makeOutFolder(const Options& options)
{
    return base::OutputFolder::withParents(*options.out);
}

// The commands call this before loadKeys, so an incomplete command line is refused without first
// asking for a code on the terminal.
void requireFiles(const Options& options, bool needsOut)
{
    if (needsOut && !options.out) throw UsageError{"--out DIR is required"};
    if (options.files.empty()) throw UsageError{"no files given"};
}

// The keys of both formats, made from one code.
struct CodeKeys {
    std::unique_ptr<cipher::KeyTables> tables;    // the older format
    std::unique_ptr<cipher::SealedKeyRing> ring;  // the sealed format, derived once per salt
};

// The keys from the code file or the terminal; a usage error when neither gives a code.
CodeKeys loadKeys(const Options& options, const CliEnvironment& env)
{
    cipher::SecretText code;
    if (options.codeFile) {
        try {
            code = cipher::loadCodeTextFile(*options.codeFile);
        } catch (const base::FileError& error) {
            // Named by its role only: a path typed in the wrong place may be the code itself.
            throw UsageError{"cannot read the code file: " + error.code().message()};
        }
    } else if (auto asked = askCodeOnTerminal()) {
        code = std::move(*asked);
    } else {
        throw UsageError{"no code: give --code-file FILE or run on a terminal"};
    }
    CodeKeys keys{std::make_unique<cipher::KeyTables>(),
                  std::make_unique<cipher::SealedKeyRing>(env.deriveKey)};
    if (!cipher::buildKeyTables(cipher::view(code), *keys.tables) ||
        !keys.ring->setCode(cipher::view(code)))
        throw UsageError{"no code: the code holds nothing but spaces and line breaks"};
    if (base::secretMemoryLockRefused())
        env.err << "umbravue-cli: note: the system refused to lock the key in memory (ulimit "
                   "-l); it works on, but the key may reach the swap area\n";
    return keys;
}

// "\r[3/10] name" on stderr while more than one file is worked on at a terminal.
class ProgressLine {
public:
    // Keeps a reference to env, which must outlive it. Without a terminal, or when not wanted,
    // show and clear write nothing, so the callers need not ask.
    ProgressLine(const CliEnvironment& env, bool wanted)
        : env_(env), shown_(wanted && env.errIsTerminal)
    {
    }
    ~ProgressLine() { clear(); }
    void show(std::int64_t done, std::int64_t total)
    {
        if (!shown_) return;
        used_ = true;
        // The return goes back to the start of the row and the escape sequence erases what is
        // right of the new text. There is no line break to push the text out, hence the flush.
        env_.err << "\r[" << done << "/" << total << "]\033[K" << std::flush;
    }
    void clear()
    {
        // Does nothing when no progress is on the screen, so it may be called before each message
        // and once more by the destructor.
        if (shown_ && used_) env_.err << "\r\033[K" << std::flush;
        used_ = false;
    }

private:
    const CliEnvironment& env_;
    bool shown_;
    bool used_ = false;
};

void report(const CliEnvironment& env, ProgressLine& progress, const std::string& line)
{
    // Without this the message would start behind the progress text on the same row.
    progress.clear();
    env.err << "umbravue-cli: " << line << "\n";
}

int encrypt(const Options& options, const CliEnvironment& env)
{
    requireFiles(options, true);
    const auto keys = loadKeys(options, env);
    const base::OutputFolder givenFolder = makeOutFolder(options);
    const bool several = options.all || options.files.size() > 1;
    ProgressLine progress(env, several);

    std::vector<cipher::BatchRequest> requests;
    if (options.all) {
        std::vector<fs::path> folders;
        for (const fs::path& given : options.files) {
            // A bare name has no folder of its own to list: it stands for the current one.
            const fs::path file = fs::absolute(given);
            const fs::path folder = file.parent_path();
            if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
            folders.push_back(folder);
            requests.push_back({{file}, true, *options.out / file.filename()});
        }
    } else {
        requests.push_back({options.files, false, *options.out / options.files.front().filename()});
    }
    // A sealed photo goes under its hidden name, also when it is the only one.
    for (auto& request : requests) request.typedNameKept = !options.sealed;

    // One salt per folder, so one key derivation for every sealed file of the run: that of
    // the code's sealed files already in the folder, else the run's own.
    const std::optional<cipher::SealedKeyRing::PendingKeys> session =
        options.sealed ? std::optional(keys.ring->pendingWritingKeys(env.sealedParams))
                       : std::nullopt;
    const cipher::SealedKeysForFolder sealing = [&](const fs::path& outFolder) {
        return cipher::folderWritingKeys(*keys.ring, *session, outFolder);
    };
    int status = AllDone;
    for (const auto& request : requests) {
        std::int64_t maximum = 0;
        base::LoopHooks hooks;
        hooks.stopRequested = env.stopRequested;
        hooks.progressMaximum = [&](std::int64_t value) { maximum = value; };
        hooks.progressPosition = [&](std::int64_t value) {
            if (options.all) {
                if (value > 0) progress.show(value, maximum);
            } else
                progress.show(value + 1, maximum + 1);
        };
        const cipher::FolderSource folder = browse::photoFolderSource();
        const cipher::BatchReport result =
            session ? cipher::encryptBatch(sealing, request, hooks, folder)
                    : cipher::encryptBatch(*keys.tables, request, hooks, folder);
        for (const auto& passed : result.passedOver) {
            report(env, progress,
                   "passed over " + passed.source.string() +
                       (passed.reason == cipher::PassOverReason::TargetExists
                            ? ": the target exists"
                            : ": no such file"));
            status = SomePassedOver;
        }
        switch (result.outcome) {
        case cipher::BatchOutcome::Finished:
            break;
        case cipher::BatchOutcome::Stopped:
            report(env, progress, "stopped");
            return SomePassedOver;
        case cipher::BatchOutcome::SourceMissing:
            report(env, progress, request.chosen.front().string() + ": no such file");
            return SomePassedOver;
        case cipher::BatchOutcome::TargetExists:
            // A sealed photo's target has its hidden name: the photo is named instead.
            report(env, progress,
                   options.sealed
                       ? "passed over " + request.chosen.front().string() + ": the target exists"
                       : (result.outFolder / cipher::encryptedName(request.typedTarget.filename()))
                                 .string() +
                             ": the target exists");
            return SomePassedOver;
        }
    }
    return status;
}

const char* describe(cipher::ReadResult result)
{
    switch (result) {
    case cipher::ReadResult::Ok:
        return "ok";
    case cipher::ReadResult::WrongCode:
        return "wrong code";
    case cipher::ReadResult::Damaged:
        return "damaged";
    case cipher::ReadResult::NotAuthenticated:
        return "not authenticated";
    case cipher::ReadResult::Missing:
        return "missing";
    }
    return "?";
}

// The words of `check` for a file of `format`: an older photo that opens is told apart.
std::string describe(cipher::ReadResult result, cipher::PhotoFormat format)
{
    if (result == cipher::ReadResult::Ok && format == cipher::PhotoFormat::Zelt)
        return OlderFormatOk;
    return describe(result);
}

bool isTaken(const fs::path& path)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a link that leads nowhere still counts as taken.
    // Following it would make the name look free.
    return fs::exists(fs::symlink_status(path, error));
}

// One photo of a decryption, as a worker found it (its reader, its key, its target) and
// deciphered it; told on the run's thread in list order.
struct DecryptionStep {
    std::string shown;  // the photo in the messages: a version 2 photo by its own name too
    std::optional<std::string> passedOver;                  // the reason, when it is not written
    std::unique_ptr<base::SafeOutputFile> out;              // the target, once the photo opened
    std::function<bool(base::SafeOutputFile&)> writePlain;  // false: the photo is damaged
    bool damaged = false;
    bool olderFormat = false;
};

// A file in the companion's messages: a version 2 photo by its own name, then its file.
std::string named(const fs::path& file, const std::string& photoName)
{
    return photoName.empty() ? file.string() : photoName + " (" + file.string() + ")";
}

// Prepares one photo of either format, told by its header, for streaming through one block
// or chunk; under the reading mode of --sealed-only an older photo is passed over unread.
// The target is made here, under the photo's shown name (photoNameAndLength) in the output
// folder.
DecryptionStep prepareDecryption(const CodeKeys& keys, cipher::ReadingMode reading,
                                 const fs::path& file, const fs::path& outFolder)
{
    DecryptionStep step;
    step.shown = file.string();
    const cipher::PhotoFormat format = cipher::photoFormatOfFile(file);
    step.olderFormat = format == cipher::PhotoFormat::Zelt;
    if (const auto refused = cipher::refusedUnread(reading, format, file)) {
        step.passedOver = describe(*refused);
        return step;
    }
    std::string shownName;
    if (format == cipher::PhotoFormat::Sealed) {
        auto reader = std::make_shared<cipher::SealedPhotoReader>(*keys.ring, file);
        if (reader->result() != cipher::ReadResult::Ok) {
            step.passedOver = describe(reader->result());
            return step;
        }
        const std::string& photoName = reader->photoName();
        step.shown = named(file, photoName);
        shownName = photoName.empty() ? cipher::shownNameFromFileName(file, reader->extension())
                                      : photoName;
        step.writePlain = [reader](base::SafeOutputFile& out) {
            return cipher::writeSealedPlainPhoto(*reader, out);
        };
    } else {
        auto photo = std::make_shared<cipher::OpenedEncryptedPhoto>(
            cipher::openEncryptedPhoto(*keys.tables, file));
        if (photo->result != cipher::ReadResult::Ok) {
            step.passedOver = describe(photo->result);
            return step;
        }
        shownName = cipher::shownNameFromFileName(file, photo->extension);
        step.writePlain = [tables = keys.tables.get(), photo](base::SafeOutputFile& out) {
            return cipher::writePlainPhoto(*tables, *photo, out);
        };
    }
    const fs::path target = outFolder / shownName;
    if (isTaken(target)) {  // spares reading a large photo
        step.passedOver = target.string() + " exists";
        step.writePlain = nullptr;
        return step;
    }
    step.out = std::make_unique<base::SafeOutputFile>(target, base::ExistingTarget::Refuse);
    return step;
}

int decrypt(const Options& options, const CliEnvironment& env)
{
    requireFiles(options, true);
    const auto keys = loadKeys(options, env);
    const base::OutputFolder givenFolder = makeOutFolder(options);
    const base::OutputFolder decryptedFolder =
        base::OutputFolder::sub(*options.out, cipher::DecryptedFolderName);
    const fs::path& outFolder = decryptedFolder.path();
    // What an earlier run killed outright left.
    base::removeStaleTemporaryFiles(outFolder);
    const base::FolderSyncAtEnd syncNames(outFolder);  // once, not after every photo
    ProgressLine progress(env, options.files.size() > 1);
    int status = AllDone;
    auto passOver = [&](const std::string& file, const std::string& reason) {
        report(env, progress, "passed over " + file + ": " + reason);
        status = std::max<int>(status, SomePassedOver);
    };
    auto fail = [&](const std::string& message) {
        report(env, progress, message);
        status = UsageOrInputError;
    };
    // Photos are named a group at a time; a name taken meanwhile passes the photo over.
    base::CommitGroup group;
    std::exception_ptr diskFull;  // ends the run once the photos before it are named
    auto namedFrom = [&](const std::string& shown) -> base::CommitGroup::Outcome {
        return [&, shown](const std::exception_ptr& failure) {
            if (!failure) return;
            try {
                std::rethrow_exception(failure);
            } catch (const base::TargetExists& taken) {
                passOver(shown, taken.path().string() + " exists");
            } catch (const base::FileError& error) {
                if (isDiskFull(error) && !diskFull)
                    diskFull = failure;
                else
                    fail(error.what());
            } catch (const std::exception& error) {
                fail(shown + ": " + error.what());
            }
        };
    };
    // One photo that cannot be read or written is reported; the others still get done.
    auto failed = [&](const fs::path& file, const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const base::FileError& error) {
            if (isDiskFull(error)) throw;
            fail(error.what());
        } catch (const std::bad_alloc&) {
            fail(file.string() + ": not enough memory");
        }
    };
    // What each photo came to, told in list order once it and the photos before it are done.
    auto told = [&](const fs::path& file, DecryptionStep& step) {
        if (step.passedOver)
            passOver(step.shown, *step.passedOver);
        else if (step.damaged)
            passOver(step.shown, describe(cipher::ReadResult::Damaged));
        else {
            group.add(std::move(step.out), namedFrom(step.shown));
            if (step.olderFormat)
                report(env, progress, "note: " + file.string() + ": " + OlderFormatNote);
        }
    };
    // The photos are deciphered on every usable core, a few ahead of the one told.
    base::OrderedJobs jobs(base::OrderedJobs::workersForBatch());
    const auto total = static_cast<std::int64_t>(options.files.size());
    for (std::int64_t i = 0; i < total; ++i) {
        if (env.stopRequested && env.stopRequested()) {
            jobs.finish();  // the photos in progress
            group.commitWaiting();
            report(env, progress, "stopped");
            return std::max<int>(status, SomePassedOver);
        }
        progress.show(i + 1, total);
        const fs::path& file = options.files[static_cast<std::size_t>(i)];
        // The photo is opened, its target made and its bytes deciphered by a worker.
        auto step = std::make_shared<DecryptionStep>();
        jobs.add(
            [&keys, &options, &outFolder, step, file] {
                *step = prepareDecryption(keys, options.reading, file, outFolder);
                if (step->out) step->damaged = !step->writePlain(*step->out);
                step->writePlain = nullptr;  // the reader and its plain chunk
                // The write unit goes back to this worker's kept pages, for its next photo.
                if (step->out && !step->damaged) step->out->finishWriting();
            },
            [&, step, file](const std::exception_ptr& failure) {
                try {
                    if (failure) std::rethrow_exception(failure);
                    told(file, *step);
                } catch (const base::FileError&) {
                    failed(file, std::current_exception());
                } catch (const std::bad_alloc&) {
                    failed(file, std::current_exception());
                }
                if (diskFull) std::rethrow_exception(diskFull);
            });
    }
    jobs.finish();
    group.commitWaiting();
    if (diskFull) std::rethrow_exception(diskFull);
    return status;
}

int check(const Options& options, const CliEnvironment& env)
{
    requireFiles(options, false);
    const auto keys = loadKeys(options, env);
    int status = AllDone;
    for (const fs::path& file : options.files) {
        try {
            const cipher::PhotoFormat format = cipher::photoFormatOfFile(file);
            cipher::ReadResult result = cipher::ReadResult::Missing;
            if (const auto refused = cipher::refusedUnread(options.reading, format, file))
                result = *refused;
            else
                result = format == cipher::PhotoFormat::Sealed
                             ? cipher::checkSealedPhoto(*keys.ring, file)
                             : cipher::checkEncryptedPhoto(*keys.tables, file);
            env.out << file.string() << ": " << describe(result, format) << "\n";
            if (result != cipher::ReadResult::Ok && status == AllDone) status = SomePassedOver;
        } catch (const base::FileError& error) {
            env.out << file.string() << ": unreadable\n";
            env.err << "umbravue-cli: " << error.what() << "\n";
            status = UsageOrInputError;
        }
    }
    return status;
}

// The .zelt files of a folder, one level, in name order.
std::vector<fs::path> encryptedFilesIn(const fs::path& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error)) throw UsageError{folder.string() + " is not a folder"};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path& path = entry.path();
        // Kept apart from error, which must still tell after the loop whether the folder could be
        // opened.
        std::error_code typeError;
        // The extension is compared in lower case, so A.ZELT is found too. The type check follows
        // links, so a link to a regular file counts as one.
        if (entry.is_regular_file(typeError) &&
            base::asciiLower(path.extension().native()) == base::EncryptedExtension)
            files.push_back(path);
    }
    // A folder that could not be opened gives an iterator already at its end, and only this check
    // tells it from an empty folder.
    if (error) throw base::FileError(folder, error);
    // Directory iteration promises no order; sorting gives the same output from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

const char* describe(cipher::UpgradeResult result)
{
    switch (result) {
    case cipher::UpgradeResult::Upgraded:
        return "upgraded";
    case cipher::UpgradeResult::AlreadySealed:
        return "already sealed";
    case cipher::UpgradeResult::WrongCode:
        return "wrong code";
    case cipher::UpgradeResult::Damaged:
        return "damaged";
    case cipher::UpgradeResult::Missing:
        return "missing";
    case cipher::UpgradeResult::TargetExists:
        return "its new name is taken";
    case cipher::UpgradeResult::NameTooLong:
        return "the photo's name is too long";
    }
    return "?";
}

int upgrade(const Options& options, const CliEnvironment& env)
{
    requireFiles(options, false);
    std::vector<fs::path> files;
    if (options.all) {
        for (const fs::path& folder : options.files) {
            const std::vector<fs::path> found = encryptedFilesIn(folder);
            files.insert(files.end(), found.begin(), found.end());
        }
    } else {
        files = options.files;
    }
    const CodeKeys keys = loadKeys(options, env);
    const cipher::SealedKeyRing::PendingKeys session =
        keys.ring->pendingWritingKeys(env.sealedParams);
    std::vector<fs::path> folders;  // hidden copies an earlier run killed outright left
    for (const fs::path& file : files) {
        const fs::path folder = fs::absolute(file).parent_path();
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(folder);
        base::removeStaleTemporaryFiles(folder);
    }
    // Each folder keeps the salt of the code's sealed files it already holds, chosen when its
    // first file is upgraded.
    std::map<fs::path, std::shared_ptr<const cipher::SealedKeys>> sealingOf;
    auto sealingFor = [&](const fs::path& file) -> const cipher::SealedKeys& {
        auto& keysOfFolder = sealingOf[fs::absolute(file).parent_path()];
        if (!keysOfFolder)
            keysOfFolder =
                cipher::folderWritingKeys(*keys.ring, session, fs::absolute(file).parent_path());
        return *keysOfFolder;
    };

    ProgressLine progress(env, files.size() > 1);
    int status = AllDone;
    const auto total = static_cast<std::int64_t>(files.size());
    for (std::int64_t i = 0; i < total; ++i) {
        if (env.stopRequested && env.stopRequested()) {
            report(env, progress, "stopped");
            return std::max<int>(status, SomePassedOver);
        }
        progress.show(i + 1, total);
        const fs::path& file = files[static_cast<std::size_t>(i)];
        try {
            const cipher::Upgrade upgraded = cipher::upgradeToSealed(
                *keys.tables, *keys.ring, sealingFor(file), file, env.upgradeReached);
            const cipher::UpgradeResult result = upgraded.result;
            progress.clear();
            env.out << file.string() << ": " << describe(result);
            if (upgraded.path != file) env.out << ", now " << upgraded.path.filename().string();
            env.out << "\n";
            if (result != cipher::UpgradeResult::Upgraded &&
                result != cipher::UpgradeResult::AlreadySealed)
                status = std::max<int>(status, SomePassedOver);
        } catch (const base::FileError& error) {
            if (isDiskFull(error)) throw;
            report(env, progress, std::string(error.what()) + "; left as it was");
            status = UsageOrInputError;
        } catch (const std::bad_alloc&) {
            report(env, progress, file.string() + ": not enough memory; left as it was");
            status = UsageOrInputError;
        }
    }
    return status;
}

}  // namespace

int runCli(const std::vector<std::string>& args, const CliEnvironment& env)
{
    if (args.empty() || args.front() == "--help" || args.front() == "-h") {
        (args.empty() ? env.err : env.out) << GeneralHelp;
        return args.empty() ? UsageOrInputError : AllDone;
    }
    if (args.front() == "--version") {
        env.out << "umbravue-cli " << UMBRAVUE_VERSION << "\n";
        return AllDone;
    }
    struct Command {
        const char* name;
        const char* help;
        int (*run)(const Options&, const CliEnvironment&);
    };
    static const Command Commands[] = {{"encrypt", EncryptHelp, encrypt},
                                       {"decrypt", DecryptHelp, decrypt},
                                       {"check", CheckHelp, check},
                                       {"upgrade", UpgradeHelp, upgrade}};
    for (const Command& command : Commands) {
        if (args.front() != command.name) continue;
        try {
            const Options options = parse(args);
            if (options.help) {
                env.out << command.help;
                return AllDone;
            }
            return command.run(options, env);
        } catch (const UsageError& error) {
            env.err << "umbravue-cli " << command.name << ": " << error.message << "\n";
            return UsageOrInputError;
        } catch (const base::FileError& error) {
            env.err << "umbravue-cli " << command.name << ": " << error.what() << "\n";
            if (!isDiskFull(error)) return UsageOrInputError;
            env.err << "umbravue-cli " << command.name
                    << ": stopped: the disk is full; the files written before stay\n";
            return DiskFull;
        } catch (const std::bad_alloc&) {
            env.err << "umbravue-cli " << command.name << ": not enough memory\n";
            return UsageOrInputError;
        }
    }
    env.err << "umbravue-cli: unknown command " << args.front() << " (try --help)\n";
    return UsageOrInputError;
}

}  // namespace umbravue::cli
