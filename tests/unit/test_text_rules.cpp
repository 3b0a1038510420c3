/*
 * Table-driven checks of three text functions: trimWhiteSpace, safeFileName and safeReportName.
 * Each _data slot lists inputs with expected outputs, and its partner slot calls the function once
 * per row and compares. The rows pin down which characters count as white space at the ends, which
 * characters a file name loses, and how a report name gets its .html suffix.
 */
#include "actions/text_rules.h"

#include <QTest>

using namespace kelvra;

class TestTextRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trimsExactlyTheWhiteSpaceSet_data();
    void trimsExactlyTheWhiteSpaceSet();
    void safeFileName_data();
    void safeFileName();
    void safeReportName_data();
    void safeReportName();
};

void TestTextRules::trimsExactlyTheWhiteSpaceSet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Each unit is put at both ends of "a b". All of them, U+0085 and U+FEFF included, must be
    // removed while the inner blank stays.
    const char16_t whiteSpace[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005,
                                   0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    for (const char16_t unit : whiteSpace) {
        const QString blank(QChar{unit});
        QTest::addRow("U+%04X at both ends", unsigned(unit)) << blank + QStringLiteral("a b") + blank << QStringLiteral("a b");
    }
    // Look-alikes that are not in the set stay.
    const char16_t kept[] = {0x08, 0x0E, 0x1C, 0x1F, 0x180E, 0x200B, 0x200C, 0x200D, 0x2060, 0xFFFE};
    for (const char16_t unit : kept) {
        const QString other(QChar{unit});
        QTest::addRow("U+%04X stays", unsigned(unit)) << other + QStringLiteral("a") + other << other + QStringLiteral("a") + other;
    }
    QTest::newRow("inner blanks stay") << QStringLiteral(" \t a \u00A0 b \n") << QStringLiteral("a \u00A0 b");
    // A string made only of white space trims to empty.
    QTest::newRow("only white space") << QStringLiteral(" \u3000\uFEFF\r\n") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestTextRules::trimsExactlyTheWhiteSpaceSet()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(trimWhiteSpace(text), expected);
}

void TestTextRules::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QStringLiteral("invoice.pdf") << QStringLiteral("invoice.pdf");
    QTest::newRow("blanks around") << QStringLiteral(" invoice.pdf ") << QStringLiteral("invoice.pdf");
    // Empty or all-blank names fall back to download.bin.
    QTest::newRow("only blanks") << QStringLiteral("   ") << QStringLiteral("download.bin");
    QTest::newRow("empty") << QString() << QStringLiteral("download.bin");
    // Each forbidden character becomes its own _ with no collapsing. The nine are <, >, :, ", /,
    // \, |, ? and *.
    QTest::newRow("each forbidden character its own _") << QStringLiteral("a<b>:c.txt") << QStringLiteral("a_b__c.txt");
    QTest::newRow("all nine") << QStringLiteral("<>:\"/\\|?*") << QStringLiteral("_________");
    QTest::newRow("folder separators stay inside") << QStringLiteral("..\\..\\run.exe") << QStringLiteral(".._.._run.exe");
    QTest::newRow("slash path") << QStringLiteral("../etc/passwd") << QStringLiteral(".._etc_passwd");
    // Tab and newline are in the white-space set yet survive as _. The rows therefore expect
    // control characters to be replaced before the ends are trimmed.
    QTest::newRow("control characters at the ends stay as _")
        << QStringLiteral("\t report.pdf \n") << QStringLiteral("_ report.pdf _");
    QTest::newRow("NUL and U+001F") << QStringLiteral("a%1b%2c").arg(QChar(0), QChar(0x1F)) << QStringLiteral("a_b_c");
    // U+007F is left alone: only units up to U+001F are replaced.
    QTest::newRow("DEL is not a control here") << QStringLiteral("a\u007Fb") << QStringLiteral("a\u007Fb");
    QTest::newRow("no-break space and BOM trimmed")
        << QStringLiteral("\u00A0\uFEFFreport.pdf\uFEFF\u00A0") << QStringLiteral("report.pdf");
    // Dots, case and device names such as CON and NUL pass unchanged. No length limit applies
    // either, as the 300-character row shows.
    QTest::newRow("case, dots and device names pass") << QStringLiteral("..CON.") << QStringLiteral("..CON.");
    QTest::newRow("reserved device name") << QStringLiteral("NUL") << QStringLiteral("NUL");
    QTest::newRow("runs of _ are not collapsed") << QStringLiteral("a__??b") << QStringLiteral("a____b");
    QTest::newRow("only forbidden characters") << QStringLiteral("???") << QStringLiteral("___");
    QTest::newRow("non-ASCII kept") << QStringLiteral("Grüße 📄.txt") << QStringLiteral("Grüße 📄.txt");
    const QString longName = QString(300, QLatin1Char('x'));
    QTest::newRow("length unchanged") << longName << longName;
}

void TestTextRules::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(kelvra::safeFileName(name), expected);
}

void TestTextRules::safeReportName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("title and stamp") << QStringLiteral("Sales Report_1767225600000")
                                     << QStringLiteral("Sales Report_1767225600000.html");
    QTest::newRow("forbidden run collapses") << QStringLiteral("Q1/Q2 ?final?_1767225600000")
                                             << QStringLiteral("Q1_Q2 _final_1767225600000.html");
    QTest::newRow("only forbidden") << QStringLiteral("???_1767225600000") << QStringLiteral("_1767225600000.html");
    QTest::newRow("underscores from the title collapse too") << QStringLiteral("a___b") << QStringLiteral("a_b.html");
    // The .html check ignores case and keeps the name's own case. A name already ending in .html
    // gets no second suffix, while .htm, or .html before the stamp, does get one.
    QTest::newRow("ends in .html") << QStringLiteral("summary.html") << QStringLiteral("summary.html");
    QTest::newRow("ends in .HTML keeps its case") << QStringLiteral("Summary.HTML") << QStringLiteral("Summary.HTML");
    QTest::newRow(".html before the stamp") << QStringLiteral("summary.html_1767225600000")
                                            << QStringLiteral("summary.html_1767225600000.html");
    QTest::newRow(".htm is not .html") << QStringLiteral("page.htm") << QStringLiteral("page.htm.html");
    // An empty name takes the file-name default first, then the suffix.
    QTest::newRow("empty goes through the file name default") << QString() << QStringLiteral("download.bin.html");
    // The leading blank is trimmed while the inner blanks stay.
    QTest::newRow("blank before the stamp stays") << QStringLiteral(" Kelvra ERP Report_1767225600000")
                                                  << QStringLiteral("Kelvra ERP Report_1767225600000.html");
}

void TestTextRules::safeReportName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(kelvra::safeReportName(name), expected);
}

QTEST_GUILESS_MAIN(TestTextRules)
#include "test_text_rules.moc"
