#include "cli/CliCommands.h"

#include "base/FileError.h"
#include "base/Folders.h"
#include "base/SafeOutputFile.h"
#include "browse/PhotoFolderScan.h"
#include "cipher/BatchEncryption.h"
#include "cipher/CodeTextFile.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cli/TerminalCode.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>

namespace umbravue::cli {

namespace fs = std::filesystem;

namespace {

const char* const GeneralHelp =
    "usage: umbravue-cli COMMAND [OPTIONS] FILE...\n"
    "Commands:\n"
    "  encrypt   encrypt photos into DIR/Шифрованное фото/\n"
    "  decrypt   decrypt .zelt photos into DIR/Дешифрованное фото/\n"
    "  check     tell for each .zelt photo: ok, wrong code, damaged or missing\n"
    "'umbravue-cli COMMAND --help' describes a command. The code is read from --code-file FILE\n"
    "or asked on the terminal; it is never taken from the command line.\n";

const char* const EncryptHelp =
    "usage: umbravue-cli encrypt [--all] --out DIR [--code-file FILE] PHOTO...\n"
    "Writes each PHOTO encrypted as DIR/Шифрованное фото/NAME.zelt (the folder is created when\n"
    "missing). With --all, every photo of each named photo's folder whose extension is .jpg,\n"
    ".jpeg, .bmp, .png, .gif, .tif, .tiff, .jpa, .jpe, .jfif, .dib, .rle, .wmf, .emf or .ico\n"
    "(one level, no sub-folders). Existing targets are passed over and reported.\n"
    "Exit status: 0 all done, 1 some passed over or stopped, 2 usage or input error.\n";

const char* const DecryptHelp =
    "usage: umbravue-cli decrypt --out DIR [--code-file FILE] FILE.zelt...\n"
    "Writes each photo byte for byte as DIR/Дешифрованное фото/NAME with its recorded\n"
    "extension. Existing targets, photos of another code and damaged files are passed over\n"
    "and reported.\n"
    "Exit status: 0 all done, 1 some passed over or stopped, 2 usage or input error.\n";

const char* const CheckHelp = "usage: umbravue-cli check [--code-file FILE] FILE.zelt...\n"
                              "Prints one line per file: ok, wrong code, damaged or missing.\n"
                              "Exit status: 0 all ok, 1 some not ok, 2 usage or input error.\n";

struct Options {
    std::string command;
    bool help = false;
    bool all = false;
    std::optional<fs::path> out;
    std::optional<fs::path> codeFile;
    std::vector<fs::path> files;
};

struct UsageError {
    std::string message;
};

Options parse(const std::vector<std::string>& args)
{
    Options options;
    options.command = args.front();
    bool filesOnly = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> fs::path {
            if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-")
            options.files.emplace_back(arg);
        else if (arg == "--")
            filesOnly = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--all" && options.command == "encrypt")
            options.all = true;
        else if (arg == "--out" && options.command != "check")
            options.out = value();
        else if (arg == "--code-file")
            options.codeFile = value();
        else
            throw UsageError{"unknown option " + arg};
    }
    return options;
}

void requireFiles(const Options& options, bool needsOut)
{
    if (needsOut && !options.out) throw UsageError{"--out DIR is required"};
    if (options.files.empty()) throw UsageError{"no files given"};
}

// Key tables from the code file or the terminal; a usage error when neither gives a code.
std::unique_ptr<cipher::KeyTables> loadKeys(const Options& options)
{
    cipher::SecretText code;
    if (options.codeFile) {
        try {
            code = cipher::loadCodeTextFile(*options.codeFile);
        } catch (const base::FileError& error) {
            throw UsageError{std::string("cannot read the code file ") + error.what()};
        }
    } else if (auto asked = askCodeOnTerminal()) {
        code = std::move(*asked);
    } else {
        throw UsageError{"no code: give --code-file FILE or run on a terminal"};
    }
    auto keys = std::make_unique<cipher::KeyTables>();
    if (!cipher::buildKeyTables(cipher::view(code), *keys))
        throw UsageError{"no code: the code holds nothing but spaces and line breaks"};
    return keys;
}

// "\r[3/10] name" on stderr while more than one file is worked on at a terminal.
class ProgressLine {
public:
    ProgressLine(const CliEnvironment& env, bool wanted)
        : env_(env), shown_(wanted && env.errIsTerminal)
    {
    }
    ~ProgressLine() { clear(); }
    void show(std::int64_t done, std::int64_t total)
    {
        if (!shown_) return;
        used_ = true;
        env_.err << "\r[" << done << "/" << total << "]\033[K" << std::flush;
    }
    void clear()
    {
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
    progress.clear();
    env.err << "umbravue-cli: " << line << "\n";
}

int encrypt(const Options& options, const CliEnvironment& env)
{
    requireFiles(options, true);
    const auto keys = loadKeys(options);
    const bool several = options.all || options.files.size() > 1;
    ProgressLine progress(env, several);

    std::vector<cipher::BatchRequest> requests;
    if (options.all) {
        std::vector<fs::path> folders;
        for (const fs::path& file : options.files) {
            const fs::path folder = file.parent_path();
            if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
            folders.push_back(folder);
            requests.push_back({{file}, true, *options.out / file.filename()});
        }
    } else {
        requests.push_back({options.files, false, *options.out / options.files.front().filename()});
    }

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
        const cipher::BatchReport result = cipher::encryptBatch(*keys, request, hooks, folder);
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
            report(env, progress,
                   (result.outFolder / cipher::encryptedName(request.typedTarget.filename()))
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
    case cipher::ReadResult::Missing:
        return "missing";
    }
    return "?";
}

int decrypt(const Options& options, const CliEnvironment& env)
{
    requireFiles(options, true);
    const auto keys = loadKeys(options);
    const fs::path outFolder = base::ensureSubFolder(*options.out, cipher::DecryptedFolderName);
    ProgressLine progress(env, options.files.size() > 1);
    int status = AllDone;
    const auto total = static_cast<std::int64_t>(options.files.size());
    for (std::int64_t i = 0; i < total; ++i) {
        if (env.stopRequested && env.stopRequested()) {
            report(env, progress, "stopped");
            return SomePassedOver;
        }
        progress.show(i + 1, total);
        const fs::path& file = options.files[static_cast<std::size_t>(i)];
        const cipher::EncryptedPhoto photo = cipher::readEncryptedPhoto(*keys, file);
        if (photo.result != cipher::ReadResult::Ok) {
            report(env, progress, "passed over " + file.string() + ": " + describe(photo.result));
            status = SomePassedOver;
            continue;
        }
        fs::path target = outFolder / file.filename();
        target.replace_extension(photo.extension);
        try {
            base::writeWholeFile(target, photo.bytes.data(), photo.bytes.size(),
                                 base::ExistingTarget::Refuse);
        } catch (const base::TargetExists&) {
            report(env, progress,
                   "passed over " + file.string() + ": " + target.string() + " exists");
            status = SomePassedOver;
        }
    }
    return status;
}

int check(const Options& options, const CliEnvironment& env)
{
    requireFiles(options, false);
    const auto keys = loadKeys(options);
    int status = AllDone;
    for (const fs::path& file : options.files) {
        try {
            const cipher::ReadResult result = cipher::checkEncryptedPhoto(*keys, file);
            env.out << file.string() << ": " << describe(result) << "\n";
            if (result != cipher::ReadResult::Ok && status == AllDone) status = SomePassedOver;
        } catch (const base::FileError& error) {
            env.out << file.string() << ": unreadable\n";
            env.err << "umbravue-cli: " << error.what() << "\n";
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
    struct Command {
        const char* name;
        const char* help;
        int (*run)(const Options&, const CliEnvironment&);
    };
    static const Command Commands[] = {{"encrypt", EncryptHelp, encrypt},
                                       {"decrypt", DecryptHelp, decrypt},
                                       {"check", CheckHelp, check}};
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
            return UsageOrInputError;
        }
    }
    env.err << "umbravue-cli: unknown command " << args.front() << " (try --help)\n";
    return UsageOrInputError;
}

}  // namespace umbravue::cli
