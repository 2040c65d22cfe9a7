#include "rtl/HeadlessApplication.h"

#include "os/Windows.h"

namespace sekuvo {
namespace {

// The caption on a line of its own, then the text with each CR LF (or lone CR) as a line break.
std::string BoxText(const std::string& text, const std::string& caption) {
  std::string body;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      body += text[i];
      continue;
    }
    body += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  if (body.empty() || body.back() != '\n') body += '\n';
  return caption + "\n" + body;
}

}  // namespace

int THeadlessApplication::MessageBox(const std::string& text, const std::string& caption,
                                     uint32_t flags) {
  WriteOutput(BoxText(text, caption));
  // Where the system has a message box of its own (Windows), a person sees it too.
  int button = 0;
  if (os::ShowSystemMessageBox(text, caption, flags, button)) return button;
  return FirstButtonOf(flags);
}

bool THeadlessApplication::ExecuteOpenDialog(TFileDialog& dialog) { return RefuseDialog(dialog); }

bool THeadlessApplication::ExecuteSaveDialog(TFileDialog& dialog) { return RefuseDialog(dialog); }

bool THeadlessApplication::RefuseDialog(const TFileDialog& dialog) {
  WriteOutput("The dialog \"" + dialog.title +
              "\" cannot be shown without a display; it counts as cancelled.\n");
  return false;
}

void THeadlessApplication::WriteOutput(const std::string& text) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  errorOutput_ << text << std::flush;
}

}  // namespace sekuvo
