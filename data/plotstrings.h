#pragma once
// Field routines over UTF-16 text. Positions are 1-based in the descriptions; comparisons are
// exact, code unit by code unit. No routine keeps state.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

QString TrimBlanks(QString text);  // blanks: space and tab only
int CountFields(QString text, QString delimiter);
QString GetField(int n, QString text, QString delimiter);
QString GetEnclosed(QString text, QString openMark, QString closeMark);
void ReplaceEnclosed(QString& text, QString openMark, QString closeMark, QString replacement);
// May throw EConvertError ("'%s' is not a valid integer value").
QString GetQuotedField(int n, QString text, QString delimiter, QString openMark, QString closeMark);
QString KeepNameChars(QString text);

// Every field of one text as GetQuotedField gives it: the quoted sections are protected and the
// text is cut into fields once, so reading all n names of a header costs O(length of the header)
// instead of n times that. Field(n) equals GetQuotedField(n, text, ...) and throws where it does.
// With doubledMarks (one-character marks, the same for opening and closing), a doubled mark
// inside a quoted section is one mark of its content, as in CSV: «"q""x"» reads as «q"x».
class TQuotedFields {
public:
    TQuotedFields(const QString& text, const QString& delimiter, const QString& openMark, const QString& closeMark,
                  bool doubledMarks = false);
    QString Field(int n) const;
    // Field n as it stands in the text, its quoted sections with their marks (for messages).
    QString Written(int n) const;

private:
    // Where a protected section stands in the copy (its marker) and in the text (marks included).
    struct TSpan {
        qsizetype CopyAt, CopyLength, TextAt, TextLength;
    };
    std::pair<qsizetype, qsizetype> FieldAt(int n) const;

    QString m_text;
    QString m_copy;  // the text with each protected section replaced by its marker
    QStringList m_sections;
    std::vector<TSpan> m_spans;  // in order; kept by the one-pass protection only
    std::vector<std::pair<qsizetype, qsizetype>> m_fields;  // start and length in m_copy
};
