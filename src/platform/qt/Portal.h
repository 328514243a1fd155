// The desktop's own file chooser, asked through the XDG desktop portal: a question and its answer,
// which the open-file dialog applies as it applies its own.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/Desktop.h"

struct ChooserQuestion {
  QString Folder;                     // where the chooser opens
  std::vector<TFilterEntry> Entries;  // its filter entries
  int Entry = 0;                      // the one shown first, from 1; 0 for the chooser's own
  QWidget* Owner = nullptr;           // the window it stands over
};

struct ChosenFile {
  std::string Name;  // a local file's path, or the URI of any other
  int Entry = 0;     // the filter entry shown when it was chosen, from 1; 0 when not told
};

// The person's answer: a file, or none.
using ChooserAnswer = std::optional<ChosenFile>;

// Shows the desktop's chooser and waits for its answer, the program's windows taking no input
// meanwhile. Nothing where the session offers no chooser, where it could not be shown, or where
// the person chose another Qt platform theme: Qt's own dialog is then shown instead.
std::optional<ChooserAnswer> AskDesktopChooser(const ChooserQuestion& question);
