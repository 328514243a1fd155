// The checker window: its controls from the stored layout, its two commands, and the text form
// of a digest.
#pragma once

#include <cstdint>
#include <string>

#include "digest/md5ex.h"
#include "platform/Desktop.h"
#include "ui_UnitMain.h"  // made from UnitMain.ui when the program is built

class TFrmKestrum : public TForm {
 public:
  TFrmKestrum();

  Ui::TFrmKestrum ui;  // Bevel1, Image1, EditFn, EditMd5, btnOpen, btnMd5
  TOpenDialog OpenDialog1{this};

  void btnOpenClick(TObject* Sender);  // Browse
  void btnMd5Click(TObject* Sender);   // Compute
};

extern TFrmKestrum* FrmKestrum;

// The size of the first entry that the name stands for; 0 when there is none.
std::uint64_t QueryFileSize(const std::string& fileName);

// The digest as 32 lowercase hexadecimal characters.
std::string DigestToHex(const TDigest& digest);
