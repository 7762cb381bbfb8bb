#pragma once
// "did you mean" for a command, an option or an RDM word typed wrong.

#include <QString>
#include <QStringList>

// "; did you mean X?" for the candidate nearest to `typed`: one that it begins (three letters at
// least), or one within a third of its length in edits (one edit at least); nothing when none is
// near. Leading dashes do not count.
QString nearest(const QString& typed, const QStringList& candidates);
