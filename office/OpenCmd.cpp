// open and fetch: questionnaires opened on the workers, reported and recorded as each is done.
#include <charconv>
#include <chrono>
#include <mutex>
#include <ostream>

#include "office/CmdArgs.h"
#include "office/ImapBox.h"
#include "office/Json.h"
#include "office/Ledger.h"
#include "office/MailScan.h"
#include "office/OfficeFiles.h"
#include "office/Opener.h"
#include "office/Workers.h"
#include "os/Files.h"

namespace sekuvo::office {
namespace {

// One line per questionnaire, written and flushed as soon as it is done, from any worker, and
// recorded in the ledger.
class TReport {
 public:
  // The stream and the ledger are kept by reference, so both must outlive the report.
  TReport(std::ostream& out, bool json, TLedger& ledger)
      : out_(out), json_(json), ledger_(ledger) {}

  // Called once for each finished result. The ledger is written first and outside the mutex, so
  // workers may be inside TLedger::Record together, and the order of ledger entries can differ
  // from the order of printed lines.
  void Opening(const std::string& source, const TOpenResult& result) {
    // Opened is asked first; a result that is neither opened nor a duplicate counts as refused,
    // its reason in `problem`.
    const char* outcome = result.opened ? "opened" : result.duplicate ? "duplicate" : "refused";
    // A questionnaire the ledger could not take is written, but the run is not all well.
    std::string unrecorded;
    // Only ELedger is turned into a note on the line; any other exception leaves before anything
    // is counted or printed.
    try {
      Record(source, result, outcome);
    } catch (const ELedger& error) {
      unrecorded = error.Message();
    }
    // Held to the end of the method, so the counter and the whole line change together and lines
    // of two workers never mix.
    const std::lock_guard lock(mutex_);
    // Exactly one counter rises per result. A questionnaire that was opened but not recorded
    // raises refused_, not opened_: its line still says "opened", yet the command returns 1.
    ++(!unrecorded.empty() || !(result.opened || result.duplicate) ? refused_
       : result.opened                                             ? opened_
                                                                   : duplicates_);
    if (json_) {
      out_ << "{\"source\": " << JsonString(source) << ", \"result\": \"" << outcome << "\"";
      // The message number comes from the envelope. It is empty when reading failed before that,
      // and then the other envelope fields are left out too.
      if (!result.messageNumber.empty()) {
        out_ << ", \"message\": " << JsonString(result.messageNumber)
             << ", \"respondent\": " << JsonString(result.respondent)
             << ", \"survey\": " << JsonString(result.survey) << ", \"size\": " << result.plainSize;
      }
      out_ << ", \"securedSize\": " << result.securedSize << ", "
           << (result.opened ? "\"written\": " + JsonString(result.written)
                             : "\"problem\": " + JsonString(result.problem))
           << (unrecorded.empty() ? "" : ", \"unrecorded\": " + JsonString(unrecorded)) << "}"
           << std::endl;
      return;
    }
    // Unlike the JSON form, the text form gives the secured size only together with the envelope's
    // fields.
    std::string line = Printable(source) + ": ";
    if (!result.messageNumber.empty()) {
      line += "message " + Printable(result.messageNumber) + ", respondent \"" +
              Printable(result.respondent) + "\", survey \"" + Printable(result.survey) + "\", " +
              std::to_string(result.plainSize) + " bytes (secured " +
              std::to_string(result.securedSize) + "): ";
    }
    out_ << line
         << (result.opened ? "opened as " + Printable(result.written)
                           : std::string(outcome) + ": " + Printable(result.problem))
         << (unrecorded.empty() ? "" : " (not recorded: " + Printable(unrecorded) + ")")
         << std::endl;
  }

  // A mail message without a secured questionnaire: not a failure of the run.
  void NothingIn(const std::string& source) {
    // No counter moves here, so a run that meets only such messages ends with "nothing to open"
    // and status 0.
    const std::lock_guard lock(mutex_);
    if (json_) {
      out_ << "{\"source\": " << JsonString(source) << ", \"result\": \"none\"}" << std::endl;
    } else {
      out_ << Printable(source) << ": no secured questionnaire in this message" << std::endl;
    }
  }

  // A store or message file that cannot be read.
  void Unreadable(const std::string& what) {
    const std::lock_guard lock(mutex_);
    ++refused_;
    // Plain text gets no line here because the callers have already written the reason to the
    // error stream; a JSON reader would otherwise miss the entry.
    if (json_) {
      out_ << "{\"source\": " << JsonString(what) << ", \"result\": \"unreadable\"}" << std::endl;
    }
  }

  // The three counters are read without the mutex, so ask for them only while no worker is
  // reporting.
  size_t Opened() const { return opened_; }
  size_t Duplicates() const { return duplicates_; }
  size_t Refused() const { return refused_; }

 private:
  void Record(const std::string& source, const TOpenResult& result, const char* outcome) {
    ledger_.Record({.messageNumber = result.messageNumber,
                    .respondent = result.respondent,
                    .survey = result.survey,
                    .plainSize = result.plainSize,
                    .securedSize = result.securedSize,
                    .source = source,
                    .written = result.written,
                    .time = {},
                    .result = outcome,
                    .problem = result.problem});
  }

  // Guards out_ and the three counters, not ledger_.
  std::mutex mutex_;
  std::ostream& out_;
  const bool json_;
  TLedger& ledger_;
  size_t opened_ = 0, duplicates_ = 0, refused_ = 0;
};

// Returns 0 when the option is absent, which WorkerCount receives as the wanted number; a given
// value is therefore never 0.
unsigned JobsOption(const TArguments& parsed) {
  const std::optional<std::string> jobs = Value(parsed, "--jobs");
  if (!jobs) return 0;
  unsigned count = 0;
  const auto [end, error] = std::from_chars(jobs->data(), jobs->data() + jobs->size(), count);
  // The whole text must be the number: "8x" stops at the x and fails the end test, "-1" and "" do
  // not parse, and a number too large for unsigned sets the error.
  if (error != std::errc() || end != jobs->data() + jobs->size() || count == 0 || count > 1024) {
    throw EUsage("--jobs takes a number from 1 to 1024, not " + *jobs);
  }
  return count;
}

// The message files of every store, the unreadable ones reported.
std::vector<TMessageFile> MessageFilesOfStores(const std::vector<std::string>& stores,
                                               TReport& report, std::ostream& err) {
  std::vector<TMessageFile> files;
  for (const std::string& store : stores) {
    // Caught per store, so one bad store does not keep the others from being opened. It adds no
    // files, since the list is complete before it is appended.
    try {
      std::vector<TMessageFile> found = MessageFilesOf(store);
      files.insert(files.end(), found.begin(), found.end());
    } catch (const EMailScan& error) {
      err << "sekuvo-office: " << Printable(error.Message()) << "\n";
      report.Unreadable(store);
    }
  }
  return files;
}

// One job of a run over mail stores: a Maildir entry, or one message of an mbox, so that the
// messages of one mbox are opened on every worker.
struct TMailJob {
  // Points into the vector given to MailJobsOf; that vector must stay alive and unchanged until
  // the last job is done.
  const TMessageFile* file = nullptr;
  // 0 stands for the whole file, which is how OpenMail chooses its scan.
  size_t number = 0;  // of the message in an mbox, from 1
  TMboxMessage where;
};

// The jobs of `files`, the mbox files split into their messages (the unreadable ones reported).
std::vector<TMailJob> MailJobsOf(const std::vector<TMessageFile>& files, TReport& report,
                                 std::ostream& err) {
  std::vector<TMailJob> jobs;
  for (const TMessageFile& file : files) {
    if (!file.mbox) {
      jobs.push_back({&file, 0, {}});
      continue;
    }
    try {
      const std::vector<TMboxMessage> messages = MboxMessagesOf(file);
      // Counted from 1 because 0 is taken: an mbox of three messages gives jobs 1, 2 and 3. When
      // splitting throws, none of its messages has become a job yet.
      for (size_t i = 0; i < messages.size(); ++i) jobs.push_back({&file, i + 1, messages[i]});
    } catch (const EMailScan& error) {
      err << "sekuvo-office: " << Printable(error.Message()) << "\n";
      report.Unreadable(file.path);
    }
  }
  return jobs;
}

// Opens every questionnaire of one mail job, or of a whole message file when `job` has no
// message number; a message without one is said to be so.
void OpenMail(const TMailJob& job, const TOpener& opener, TReport& report, std::ostream& err) {
  const TMessageFile& file = *job.file;
  // Questionnaires seen since the last message end; both callbacks below share it.
  size_t found = 0;
  TMailVisitor visitor;
  visitor.part = [&](const std::string& source, const TMailVisitor::TFeed& feed) {
    const TOpenResult result = opener.OpenStream(feed);
    // A part that never showed the frame of a secured message is an ordinary part of the mail: it
    // is neither reported nor counted, even though `result` holds a problem.
    if (!result.framed) return;
    ++found;
    report.Opening(source, result);
  };
  visitor.messageEnd = [&](const std::string& source) {
    if (found == 0) report.NothingIn(source);
    // Reset so that each message of a file holding several is judged on its own.
    found = 0;
  };
  try {
    if (job.number != 0) {
      ScanMboxMessage(file, job.number, job.where, visitor);
    } else {
      ScanMessageFile(file, visitor);
    }
  } catch (const EMailScan& error) {
    err << "sekuvo-office: " << Printable(error.Message()) << "\n";
    // Parts reported before the scan failed keep their lines and counts; the file adds one refusal
    // to them.
    report.Unreadable(file.path);
  }
}

}  // namespace

int OpenCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const TArguments parsed =
      Parse(arguments, 1, {"--key", "--passphrase-file", "--out", "--jobs", "--ledger"},
            {"--mail", "--json"});
  const std::optional<std::string> keyPath = Value(parsed, "--key");
  if (!keyPath) throw EUsage("open needs --key PEM");
  if (parsed.operands.empty()) throw EUsage("open needs at least one file");
  const std::string outDir = Value(parsed, "--out").value_or(".");
  // Tested before the key is loaded, as are the other arguments, so a mistyped option ends the run
  // early.
  if (!os::DirectoryExists(outDir)) {
    throw EUsage(outDir + " is not a folder: " +
                 (os::FileExists(outDir) ? "it is a file" : "it does not exist"));
  }
  const unsigned wantedJobs = JobsOption(parsed);
  const TOfficeKey key = LoadKey(*keyPath, Value(parsed, "--passphrase-file"));

  // Declared before the opener and the report, which hold on to it, so that it is destroyed after
  // them.
  TLedger ledger(Value(parsed, "--ledger").value_or(LedgerPathIn(outDir)));
  const TOpener opener(key, outDir, &ledger);
  TReport report(out, parsed.flags.contains("--json"), ledger);
  // Started after the key is loaded: the time covers listing and splitting the stores and opening,
  // not the key.
  const auto started = std::chrono::steady_clock::now();
  size_t jobCount = 0;
  unsigned workers = 0;
  if (parsed.flags.contains("--mail")) {
    // Must outlive `jobs`, whose entries point into it.
    const std::vector<TMessageFile> files = MessageFilesOfStores(parsed.operands, report, err);
    const std::vector<TMailJob> jobs = MailJobsOf(files, report, err);
    jobCount = jobs.size();
    workers = WorkerCount(jobs.size(), wantedJobs);
    RunJobs(jobs.size(), workers, [&](size_t i) { OpenMail(jobs[i], opener, report, err); });
  } else {
    const std::vector<std::string> files = FilesOf(parsed.operands);
    jobCount = files.size();
    workers = WorkerCount(files.size(), wantedJobs);
    RunJobs(files.size(), workers,
            [&](size_t i) { report.Opening(files[i], opener.Open(files[i])); });
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

  // Counts results, not jobs: a mail with two questionnaires adds two, a mail with none adds
  // nothing, so this can differ from jobCount.
  const size_t all = report.Opened() + report.Duplicates() + report.Refused();
  if (all == 0) err << "sekuvo-office: nothing to open\n";
  if (report.Duplicates() != 0) {
    err << "sekuvo-office: " << report.Duplicates() << " of " << all
        << " opened before, not written again\n";
  }
  if (report.Refused() != 0) {
    err << "sekuvo-office: " << report.Refused() << " of " << all << " refused\n";
  }
  // Any non-empty value turns the timing line on; it goes to the error stream, so the report on
  // `out` stays unmixed.
  if (!os::GetEnvironmentVariable("SEKUVO_OFFICE_TIMING").empty()) {
    err << "sekuvo-office: " << jobCount << " jobs, " << report.Opened() << " opened in "
        << took.count() << " s on " << workers << " threads\n";
  }
  // Duplicates leave the status at 0; refused, unreadable and unrecorded items make it 1.
  return report.Refused() != 0 ? 1 : 0;
}

// Works through the mailbox one message at a time on the calling thread; each is fetched to a
// temporary file, opened and marked before the next.
int FetchCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const TArguments parsed = Parse(arguments, 1,
                                  {"--imap", "--key", "--passphrase-file", "--out", "--ledger",
                                   "--user", "--password-file", "--ca-file", "--move-to"},
                                  {"--json"});
  const std::optional<std::string> url = Value(parsed, "--imap");
  if (!url) throw EUsage("fetch needs --imap URL");
  const std::optional<std::string> keyPath = Value(parsed, "--key");
  if (!keyPath) throw EUsage("fetch needs --key PEM");
  if (!parsed.operands.empty()) throw EUsage("fetch takes no operands");
  const std::string outDir = Value(parsed, "--out").value_or(".");
  if (!os::DirectoryExists(outDir)) throw EUsage(outDir + " is not a folder");
  TImapSettings settings{.url = *url,
                         .user = Value(parsed, "--user").value_or(""),
                         .password = "",
                         .caFile = Value(parsed, "--ca-file").value_or("")};
  if (const std::optional<std::string> file = Value(parsed, "--password-file")) {
    const TSecureBytes password = ReadFirstLine(*file);
    settings.password.assign(reinterpret_cast<const char*>(password.data()), password.size());
  }
  const TOfficeKey key = LoadKey(*keyPath, Value(parsed, "--passphrase-file"));
  TLedger ledger(Value(parsed, "--ledger").value_or(LedgerPathIn(outDir)));
  const TOpener opener(key, outDir, &ledger);
  TReport report(out, parsed.flags.contains("--json"), ledger);
  std::string temporaryDir;
  // Settled before the mailbox object is made, so a missing folder ends the run with no message
  // touched.
  if (!os::GetTempPath(temporaryDir)) throw EOfficeFiles("no private temporary folder");

  TImapBox box(std::move(settings));
  const std::string moveTo = Value(parsed, "--move-to").value_or("");
  for (const uint64_t uid : box.Unhandled()) {
    std::string path;
    if (!os::GetTempFileName(temporaryDir, "imap", path)) {
      throw EOfficeFiles("cannot make a temporary file in " + temporaryDir);
    }
    // OpenMail returns nothing, so its outcome is read from this counter: 2 before and 3 after
    // means something in this message was refused, unreadable or not recorded. This holds only
    // because no other thread reports meanwhile.
    const size_t refusedBefore = report.Refused();
    try {
      box.Fetch(uid, path);
      // Not an mbox, and job number 0 below, so the file is scanned as one whole message. The
      // third value names it by server and uid, as the temporary path would mean nothing to the
      // user.
      const TMessageFile message{path, false, ShownUrl(*url) + ", message " + std::to_string(uid)};
      OpenMail({&message, 0, {}}, opener, report, err);
    } catch (...) {
      // The temporary file goes on this path too. The exception then ends the whole run, leaving
      // this message unmarked and the later ones unfetched.
      os::DeleteFile(path);
      throw;
    }
    os::DeleteFile(path);
    // Marked only once every questionnaire of the message is written (or was before).
    if (report.Refused() == refusedBefore) {
      // A message without any questionnaire also comes here, since it leaves the refused count
      // unchanged.
      box.MarkHandled(uid, moveTo);
    } else {
      // One refusal among several questionnaires is enough; should the message be fetched again,
      // those already opened and recorded come out as duplicates.
      box.MarkUnseen(uid);
    }
  }
  const size_t all = report.Opened() + report.Duplicates() + report.Refused();
  if (all == 0) err << "sekuvo-office: nothing to open\n";
  if (report.Refused() != 0) {
    err << "sekuvo-office: " << report.Refused() << " of " << all << " refused\n";
  }
  return report.Refused() != 0 ? 1 : 0;
}

}  // namespace sekuvo::office
