#pragma once
// Field routines over UTF-16 text. Positions are 1-based in the descriptions; comparisons are
// exact, code unit by code unit. No routine keeps state.

#include <QString>

QString TrimBlanks(QString text);  // blanks: space and tab only
int CountFields(QString text, QString delimiter);
QString GetField(int n, QString text, QString delimiter);
QString GetEnclosed(QString text, QString openMark, QString closeMark);
void ReplaceEnclosed(QString& text, QString openMark, QString closeMark, QString replacement);
// May throw EConvertError ("'%s' is not a valid integer value").
QString GetQuotedField(int n, QString text, QString delimiter, QString openMark, QString closeMark);
QString KeepNameChars(QString text);
