// The checker window's commands: Browse fills in the file name, Compute shows its check code.
#include "UnitMain.h"

#include "platform/Files.h"

namespace {

const char* const kNotFound = "打开指定文件失败! 请重新选择文件...";
const char* const kComputing = "正在计算校验码....";
const char* const kComputingLarge = "正在计算校验码(文件较大，请耐心等待)....";

// Above this size (100 MiB) the status asks for patience; the digest is computed the same way.
constexpr std::uint64_t kLargeFile = 104'857'600;

}  // namespace

TFrmKestrum* FrmKestrum = nullptr;

TFrmKestrum::TFrmKestrum() {
  ui.setupUi(*this);
  OpenDialog1.Filter = "所有文件|*.*|文本文件|*.text";
  ui.btnOpen->OnClick(this, &TFrmKestrum::btnOpenClick);
  ui.btnMd5->OnClick(this, &TFrmKestrum::btnMd5Click);
}

void TFrmKestrum::btnOpenClick(TObject*) {
  if (OpenDialog1.Execute()) ui.EditFn->SetText(OpenDialog1.FileName);
}

void TFrmKestrum::btnMd5Click(TObject*) {
  const std::string name = ui.EditFn->Text();
  if (!FileExists(name)) {
    ui.EditMd5->SetText(kNotFound);
    return;
  }
  ui.EditMd5->SetText(QueryFileSize(name) > kLargeFile ? kComputingLarge : kComputing);
  Application->ProcessMessages();  // paint the status before the window stops answering

  TDigest digest;
  DigestFile(name, digest);
  ui.EditMd5->SetText(DigestToHex(digest));
}

std::uint64_t QueryFileSize(const std::string& fileName) {
  return EntrySize(fileName).value_or(0);
}

std::string DigestToHex(const TDigest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}
