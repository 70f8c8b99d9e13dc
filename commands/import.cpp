// tonewright import PATH...: every patch of files and folders into the library.
#include "bank/bank.h"
#include "bank/patch_file_name.h"
#include "commands/commands.h"
#include "commands/import_batches.h"
#include "commands/library_args.h"
#include "commands/library_import.h"
#include "patchlib/patch_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

const CommandForm IMPORT = {
    .name = "import",
    .operands = "PATH...",
    .summary = "files and folders into the library",
    .usage = "Usage: tonewright import PATH... [--library FILE]\n"
             "\n"
             "Puts every patch of the files and folders (folders with everything in them)\n"
             "into the patch library: bank files (.syx, and files of other names the bank\n"
             "commands read), patch files (.jno), Standard MIDI Files (.mid: the System\n"
             "Exclusive events of every track) and MIDI recordings (amidi -r), where program\n"
             "changes, real-time bytes, parameter changes and other makers' messages are\n"
             "passed over and counted. The same 18 bytes are one patch however often they\n"
             "are found; every place is kept. A bank file also becomes a library bank named\n"
             "after the file. Every whole dump is taken: of a file with a damaged part (a\n"
             "download cut short) the rest, the part named with its offset; of a recording\n"
             "with a button pressed twice each dump, at its offset, the bank holding the last\n"
             "of each slot. A file or folder that cannot be read is named and skipped.\n"
             "Importing the same files again adds nothing, and a bank arranged in the library\n"
             "(bank put, move, swap, clear) is the owner's: its file leaves it as it is. The\n"
             "summary counts the patches new to the library, those found more than once in\n"
             "these files, and those the library held already.\n"
             "\n",
    .status = "0 done, 1 a file or folder could not be read whole, or the library\n"
              "not written (what was imported before stays), 2 bad arguments or a library\n"
              "that cannot be opened.",
    .options = "--library",
    .run = import_command,
};

namespace {

// Decides only how loudly a file found in a folder fails. walk() takes every regular file whatever
// its name, and one of these kinds is reported when it turns out to hold no bank, where another is
// just counted.
bool known_extension(const std::filesystem::path& p) {
    const std::string e = lower_extension(p);
    return is_patch_file_name(p) || e == ".syx" || e == ".mid" || e == ".midi";
}

// One file to try. must_read travels through ImportBatches::add() and comes back in the
// SettledFile, where import_command chooses between a line on standard error and the count of
// files passed over.
struct Candidate {
    std::string path;
    bool must_read; // named on the command line or of a known kind: told when it cannot be read
};

// Files and bars while the import runs longer than a second on a terminal.
class Progress {
  public:
    // Asked once: when standard error is a file or a pipe, show() does nothing and no bar ends up
    // in a log.
    explicit Progress(std::size_t total) : total_(total), on_(isatty(STDERR_FILENO) != 0) {}
    void show(std::size_t files, std::int64_t patches) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        // Nothing is drawn in the first second, and after that at most ten times a second, however
        // fast the files settle.
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        constexpr int width = 30;
        // Rounded down: 50 of 200 files give 50 * 30 / 200 = 7 marks and 23 dots. No files at all
        // count as a full bar, which avoids a division by zero. `files` must not pass total_, or
        // the number of dots would go below zero.
        const int done = total_ ? int(files * width / total_) : width;
        std::fprintf(stderr, "\r%zu of %zu files, %lld patches [%s%s]", files, total_,
                     static_cast<long long>(patches), std::string(std::size_t(done), '#').c_str(),
                     std::string(std::size_t(width - done), '.').c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    // Takes the bar away before a line is written.
    void clear() {
        // Goes back to the start of the line and erases it to its end. Call this before each line
        // written while files are settling, or the line would be joined to the bar. A second call
        // writes nothing.
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

  private:
    std::size_t total_;
    bool on_, shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

// The regular files under `folder`, every folder below it too (symbolic
// links to folders are not followed, so that a link back up ends nothing).
// A folder that cannot be read is named, and makes `failed` true.
void walk(const std::string& folder, std::vector<Candidate>& found, bool& failed) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        library_tell(IMPORT,
                     folder + ": the folder cannot be read (" + ec.message() + "); skipped");
        failed = true;
        return;
    }
    std::vector<std::string> folders;
    // increment(ec) reports an error instead of throwing, and the loop then ends. What was found
    // up to there stays in `found` and is still imported, while the folder is named as not read
    // whole.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        // symlink_status() looks at the link itself, so a linked folder is not taken for a folder.
        // is_regular_file() follows the link, so a linked file is imported; sockets, pipes and
        // devices match neither test and are left out.
        const std::filesystem::file_status st = it->symlink_status(kind);
        if (std::filesystem::is_directory(st))
            folders.push_back(it->path().string());
        else if (it->is_regular_file(kind))
            found.push_back({it->path().string(), known_extension(it->path())});
    }
    if (ec) {
        library_tell(IMPORT, folder + ": the folder cannot be read whole (" + ec.message() + ")");
        failed = true;
    }
    // A directory is read in no promised order. Sorting makes the folders, and the lines about
    // unreadable ones, come in the same order each time; the files are sorted by the caller.
    std::sort(folders.begin(), folders.end());
    for (const std::string& f : folders)
        walk(f, found, failed);
}

// "; passed over (...)" for the damaged parts of a file read but for them.
std::string damage_line(const std::string& path, const ImportedFile& one) {
    std::string line = path + ": ";
    constexpr std::size_t named = 3;
    for (std::size_t k = 0; k < one.damaged.size() && k < named; ++k)
        line += (k ? "; " : "") + one.damaged[k];
    if (one.damaged.size() > named)
        line += "; and " + std::to_string(one.damaged.size() - named) + " more damaged parts";
    return line + "; passed over, the " + std::to_string(one.count.found) + " whole dump" +
           (one.count.found == 1 ? "" : "s") + " taken";
}

// `path` is the library at `library` or one of the files SQLite keeps beside it.
bool is_library_file(const std::string& path, const std::string& library) {
    struct stat a {
    }, b{};
    if (::stat(path.c_str(), &a) != 0) return false;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (::stat((library + suffix).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino)
            return true;
    return false;
}

} // namespace

// Gathers the files of all arguments first, then opens the library, imports in batches and prints
// one summary. Trouble with one file or folder sets `failed` and the work goes on; only the
// library refusing a file ends the import early.
int import_command(const CommandArgs& a) {
    std::vector<Candidate> files;
    bool failed = false;
    for (const std::string& given : a.files) {
        std::error_code ec;
        const std::filesystem::file_status st = std::filesystem::status(given, ec);
        if (std::filesystem::is_directory(st)) {
            // Each folder is collected and sorted by itself, so files go in by path within a
            // folder while the arguments keep the order of the command line.
            std::vector<Candidate> found;
            walk(given, found, failed);
            std::sort(found.begin(), found.end(),
                      [](const Candidate& x, const Candidate& y) { return x.path < y.path; });
            files.insert(files.end(), found.begin(), found.end());
        } else if (std::filesystem::exists(st)) {
            files.push_back({given, true});
        } else {
            library_tell(IMPORT, given + ": no such file or folder; skipped");
            failed = true;
        }
    }
    auto lib = open_command_library(IMPORT, a, PatchLibrary::Access::read_write);
    if (!lib) return 2;

    // A folder that holds the library itself (a home folder, say) is walked
    // past it: reading the library's files through descriptors of our own
    // and closing them would end the locks SQLite holds on them for us.
    std::erase_if(files, [&](const Candidate& f) { return is_library_file(f.path, lib->path()); });

    ImportCount total;
    std::vector<std::string> kept;
    std::size_t passed_over = 0, done = 0;
    Progress progress(files.size());
    // Called once for each file whose fate is settled, in the order the files were added, but
    // often several at a time when a batch is committed. It runs only inside add() and finish()
    // below, while the variables it refers to are alive.
    ImportBatches batches(*lib, [&](const SettledFile& f) {
        const ImportedFile& one = f.imported;
        if (f.outcome == ImportOutcome::unreadable) {
            // Whatever its name: a file that cannot be read may hold patches.
            progress.clear();
            library_tell(IMPORT, f.error + "; skipped");
            failed = true;
        } else if (f.outcome == ImportOutcome::not_a_bank) {
            if (f.must_read) {
                progress.clear();
                library_tell(IMPORT, f.error + "; skipped");
                failed = true;
            } else {
                ++passed_over;
            }
        } else if (f.outcome == ImportOutcome::library_failed) {
            progress.clear();
            library_tell(IMPORT, f.error);
            library_tell(IMPORT, "the import stopped at " + f.path +
                                     "; the library holds every file before it");
            failed = true;
        } else {
            if (!one.skipped.empty()) {
                progress.clear();
                library_tell(IMPORT, one.skipped);
            }
            // A damaged file still adds its whole dumps to the totals, yet it makes the exit
            // status 1, because it was not read whole.
            if (!one.damaged.empty()) {
                progress.clear();
                library_tell(IMPORT, damage_line(f.path, one));
                failed = true;
            }
            if (one.bank_kept) kept.push_back(one.bank);
            total.files += 1;
            total.partly += one.count.partly;
            total.found += one.count.found;
            total.fresh += one.count.fresh;
            total.repeated += one.count.repeated;
        }
        // `done` rises for every outcome, also for files that add nothing to the totals, so that
        // the bar can reach its end.
        progress.show(++done, total.found);
    });
    bool going = true;
    // add() returns false once the library has refused a file, and the files after it are not
    // tried.
    for (const Candidate& f : files)
        if (!(going = batches.add(f.path, f.must_read))) break;
    // Commits the files still waiting in the last batch; without it they would be neither kept nor
    // settled. Its result is not needed here, since a refusal reaches the callback and sets
    // `failed`.
    if (going) batches.finish();
    progress.clear();
    // A patch found again in these files is no patch the library held before.
    const std::string repeated = total.repeated ? ", " + std::to_string(total.repeated) +
                                                      " found more than once in these files"
                                                : "";
    // The strings built in the arguments live until the call ends, so their c_str() pointers hold
    // while printf reads them. Of 12 files with 2 damaged ones it says "12 files read (2 of them
    // partly)", of a single damaged one "1 file read (partly)".
    std::printf(
        "%lld file%s read%s, %lld patch%s found, %lld new%s, %lld already in the library%s\n",
        static_cast<long long>(total.files), total.files == 1 ? "" : "s",
        !total.partly      ? ""
        : total.files == 1 ? " (partly)"
                           : (" (" + std::to_string(total.partly) + " of them partly)").c_str(),
        static_cast<long long>(total.found), total.found == 1 ? "" : "es",
        static_cast<long long>(total.fresh), repeated.c_str(),
        static_cast<long long>(total.already()),
        passed_over ? (" (" + std::to_string(passed_over) + " other file" +
                       (passed_over == 1 ? "" : "s") + " in the folders held no patch)")
                          .c_str()
                    : "");
    // A kept bank is no failure: it is told on standard output and leaves the exit status alone.
    for (const std::string& bank : kept)
        std::printf("bank %s was arranged in the library: kept\n", shown(bank).c_str());
    return failed ? 1 : 0;
}

} // namespace tw
