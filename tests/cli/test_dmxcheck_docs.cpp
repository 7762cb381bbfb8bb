// The man page, the README's option table and the bash and zsh completions against the option
// table that reads dmxcheck's command line, option by option, so that none of them can drift from
// what the program takes. A failure shows how the document should read.

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "cli/CheckArguments.h"
#include "config/DriverModes.h"
#include "protocol/RdmParameters.h"

namespace {

QString read_source(const QString& path)
{
    QFile file(QStringLiteral(SOURCE_ROOT "/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// One documented entry: an option with its value (or a command), the commands that take it, what it does.
struct Entry {
    QString head, commands, text;
    bool operator==(const Entry&) const = default;
};

QString describe(const Entry& entry) { return QStringLiteral("%1 (%2): %3").arg(entry.head, entry.commands, entry.text); }

QList<Entry> table_options()
{
    QList<Entry> entries;
    for (const OptionHelp& option : dmxcheck_options())
        entries << Entry{option.synopsis(), option.command_list(), option.text};
    return entries;
}

QList<Entry> table_commands()
{
    QList<Entry> entries;
    for (const CommandHelp& command : dmxcheck_command_help())
        entries << Entry{command_name(command.command), QString(), command.text};
    return entries;
}

// troff as a reader sees it: no font changes, a minus as a dash.
QString plain(QString troff)
{
    troff.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    troff.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    troff.remove(QStringLiteral("\\&"));
    return troff;
}

// `text` as troff lines of about 72 characters.
QString troff_lines(const QString& text)
{
    QStringList lines{QString()};
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.last().isEmpty() && lines.last().size() + word.size() > 72)
            lines << QString();
        QString escaped = QString(word).replace(QLatin1Char('-'), QStringLiteral("\\-"));
        if (lines.last().isEmpty() && (word.startsWith(QLatin1Char('.')) || word.startsWith(QLatin1Char('\''))))
            escaped.prepend(QStringLiteral("\\&"));
        lines.last() += (lines.last().isEmpty() ? QString() : QStringLiteral(" ")) + escaped;
    }
    return lines.join(QLatin1Char('\n'));
}

// The lines of the man page's section `name`, up to the next section.
QStringList man_section(const QString& page, const QString& name)
{
    const QStringList lines = page.split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QStringLiteral(".SH ") + name);
    if (start < 0)
        return {};
    QStringList section;
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].startsWith(QLatin1String(".SH ")); ++i)
        section << lines[i];
    return section;
}

// The .TP entries of a section: the tag line, then the text up to the next one.
QList<Entry> man_entries(const QStringList& section, bool with_commands)
{
    QList<Entry> entries;
    static const QRegularExpression tag_with_commands(QStringLiteral("^(.*) \\(([^()]*)\\)$"));
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (section[i] != QLatin1String(".TP") || i + 1 >= section.size())
            continue;
        Entry entry;
        entry.head = plain(section[++i]);
        if (with_commands) {
            const QRegularExpressionMatch match = tag_with_commands.match(entry.head);
            if (match.hasMatch()) {
                entry.head = match.captured(1);
                entry.commands = match.captured(2);
            }
        }
        QStringList text;
        while (i + 1 < section.size() && !section[i + 1].startsWith(QLatin1Char('.')))
            text << plain(section[++i]);
        entry.text = text.join(QLatin1Char(' '));
        entries << entry;
    }
    return entries;
}

// The rows of the README's option table: | `--artnet HOST` | set, sweep | what it does |
QList<Entry> readme_options(const QString& readme)
{
    QList<Entry> entries;
    for (const QString& line : readme.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("| `-")))
            continue;
        const QStringList cells = line.mid(1, line.size() - 2).split(QLatin1Char('|'));
        if (cells.size() != 3)
            continue;
        entries << Entry{cells[0].trimmed().remove(QLatin1Char('`')), cells[1].trimmed(), cells[2].trimmed()};
    }
    return entries;
}

// Fails at the first entry that differs, showing it and the whole text as it should be.
void compare_entries(const QList<Entry>& documented, const QList<Entry>& expected, const QString& where, const QString& should_read)
{
    for (qsizetype i = 0; i < std::max(documented.size(), expected.size()); ++i) {
        const QString found = i < documented.size() ? describe(documented[i]) : QStringLiteral("nothing");
        const QString wanted = i < expected.size() ? describe(expected[i]) : QStringLiteral("nothing");
        if (found != wanted)
            QFAIL(qPrintable(QStringLiteral("%1, entry %2:\n  documented: %3\n  the table:  %4\n%1 should read:\n%5")
                                 .arg(where)
                                 .arg(i + 1)
                                 .arg(found, wanted, should_read)));
    }
}

// The words of a bash completion's `word="..."` assignment or `word) options="..."` case.
QStringList completion_words(const QString& script, const QString& pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(script);
    return match.hasMatch() ? match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

QStringList command_names()
{
    QStringList names;
    for (const CheckCommand command : dmxcheck_commands())
        names << command_name(command);
    return names;
}

QSet<QString> as_set(const QStringList& words) { return {words.begin(), words.end()}; }

// The long options that `command` takes.
QSet<QString> taken_by(CheckCommand command)
{
    QSet<QString> taken;
    for (const OptionHelp& option : dmxcheck_options())
        if (std::find(option.commands.begin(), option.commands.end(), command) != option.commands.end())
            taken << option.name;
    return taken;
}

// What the first group of `pattern` matches in `text` (across lines), or nothing.
QString captured(const QString& text, const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(text).captured(1);
}

// The options that zsh's _arguments is told of in `text`: each one's word begins '--name, or
// {--name,-n} where it has a short name too.
QSet<QString> zsh_argument_options(const QString& text)
{
    QSet<QString> options;
    static const QRegularExpression option_word(QStringLiteral("(?:'|\\{)(--[a-z-]+)"));
    for (const QRegularExpressionMatch& match : option_word.globalMatch(text))
        options << match.captured(1);
    return options;
}

} // namespace

class TestDmxCheckDocs : public QObject {
    Q_OBJECT

private slots:
    // The version is the project's, once: the files the package ships that cannot read it at
    // build time name the same one.
    void shipped_files_name_the_version_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        const QString version = QStringLiteral(TESTER_DMX_VERSION);
        QTest::newRow("dmxcheck.1") << "packaging/dmxcheck.1" << "\"ZELQO DMX Tester " + version + "\"";
        QTest::newRow("tester_dmx.1") << "packaging/tester_dmx.1" << "\"ZELQO DMX Tester " + version + "\"";
        QTest::newRow("metainfo") << "packaging/example.dmx_tester.ZelqoDMXTester.metainfo.xml" << "<release version=\"" + version + "\"";
        QTest::newRow("changelog") << "packaging/debian/changelog" << "zelqo-dmx-tester (" + version + ")";
    }
    void shipped_files_name_the_version()
    {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QVERIFY2(read_source(path).contains(line), qPrintable(path + " does not name " + line));
    }

    void man_page_options()
    {
        const QString page = read_source(QStringLiteral("packaging/dmxcheck.1"));
        QVERIFY(!page.isEmpty());
        QString should_read;
        for (const OptionHelp& option : dmxcheck_options()) {
            QString head = QStringLiteral("\\fB%1\\fR").arg(QString(option.name).replace(QLatin1Char('-'), QStringLiteral("\\-")));
            if (!option.short_name.isEmpty())
                head += QStringLiteral(", \\fB%1\\fR").arg(QString(option.short_name).replace(QLatin1Char('-'), QStringLiteral("\\-")));
            if (!option.value.isEmpty())
                head += QStringLiteral(" \\fI%1\\fR").arg(QString(option.value).replace(QLatin1Char('-'), QStringLiteral("\\-")));
            should_read += QStringLiteral(".TP\n%1 (%2)\n%3\n").arg(head, option.command_list(), troff_lines(option.text));
        }
        compare_entries(man_entries(man_section(page, QStringLiteral("OPTIONS")), true), table_options(),
                        QStringLiteral("The man page's OPTIONS"), should_read);
    }

    void man_page_commands_and_synopsis()
    {
        const QString page = read_source(QStringLiteral("packaging/dmxcheck.1"));
        QString should_read;
        QStringList synopsis;
        for (const CommandHelp& command : dmxcheck_command_help()) {
            should_read += QStringLiteral(".TP\n\\fB%1\\fR\n%2\n").arg(command_name(command.command), troff_lines(command.text));
            for (const QString& usage : command.usage)
                synopsis << QStringLiteral("dmxcheck ") + usage;
        }
        compare_entries(man_entries(man_section(page, QStringLiteral("COMMANDS")), false), table_commands(),
                        QStringLiteral("The man page's COMMANDS"), should_read);

        // The synopsis: each command's usage as the help gives it, then the help and the version.
        synopsis << QStringLiteral("dmxcheck help COMMAND | dmxcheck COMMAND --help") << QStringLiteral("dmxcheck --help | --version");
        QStringList documented;
        for (const QString& line : man_section(page, QStringLiteral("SYNOPSIS")))
            if (!line.startsWith(QLatin1Char('.')))
                documented << plain(line);
        QCOMPARE(documented, synopsis);
    }

    void readme_option_table()
    {
        const QString readme = read_source(QStringLiteral("README.md"));
        QVERIFY(!readme.isEmpty());
        QString should_read = QStringLiteral("| Option | Commands | What it does |\n|---|---|---|\n");
        for (const OptionHelp& option : dmxcheck_options()) {
            // As the synopsis has it: the value after the last name ("`--sub-device`, `-d N`").
            QStringList names{option.name};
            if (!option.short_name.isEmpty())
                names << option.short_name;
            if (!option.value.isEmpty())
                names.last() += QLatin1Char(' ') + option.value;
            const QString head = QLatin1Char('`') + names.join(QStringLiteral("`, `")) + QLatin1Char('`');
            should_read += QStringLiteral("| %1 | %2 | %3 |\n").arg(head, option.command_list(), option.text);
        }
        compare_entries(readme_options(readme), table_options(), QStringLiteral("The README's option table"), should_read);
    }

    void bash_completion()
    {
        const QString script = read_source(QStringLiteral("packaging/dmxcheck.bash-completion"));
        QVERIFY(!script.isEmpty());
        QCOMPARE(completion_words(script, QStringLiteral("local commands=\"([^\"]*)\"")), command_names());

        // Each command completes the options it takes, the ones every command takes included.
        const QStringList outputs = completion_words(script, QStringLiteral("local outputs=\"([^\"]*)\""));
        const QStringList everywhere = completion_words(script, QStringLiteral("compgen -W \"\\$options ([^\"]*)\""));
        for (const CheckCommand command : dmxcheck_commands()) {
            QStringList completed = completion_words(
                script, QStringLiteral("\\n\\s*(?:[a-z]+ \\| )*%1(?: \\| [a-z]+)*\\) options=\"([^\"]*)\"").arg(command_name(command)));
            QVERIFY2(!completed.isEmpty(), qPrintable(command_name(command)));
            if (completed.removeAll(QStringLiteral("$outputs")) > 0)
                completed << outputs;
            completed << everywhere;
            QCOMPARE(as_set(completed), taken_by(command));
        }

        // No file name is offered after an option whose value is not one, and --mode offers its names.
        QSet<QString> with_values;
        for (const OptionHelp& option : dmxcheck_options())
            if (!option.value.isEmpty())
                with_values << option.name;
        QStringList no_completion =
            completion_words(script, QStringLiteral("\\n\\s*(--[a-z-]+(?: \\| (?:\\\\\\n\\s*)?--[a-z-]+)*)\\)\\n\\s*COMPREPLY=\\(\\)\\n\\s*return"))
                .join(QLatin1Char(' '))
                .remove(QLatin1Char('\\'))
                .split(QRegularExpression(QStringLiteral("[\\s|]+")), Qt::SkipEmptyParts);
        // Those that offer their own: names, labels, forms, and file names (--port, --out, --compare, --patch).
        no_completion << QStringLiteral("--mode") << QStringLiteral("--device") << QStringLiteral("--port") << QStringLiteral("--in")
                      << QStringLiteral("--pattern") << QStringLiteral("--across") << QStringLiteral("--out") << QStringLiteral("--compare") << QStringLiteral("--patch");
        QCOMPARE(as_set(no_completion), with_values);

        const QStringList modes = mode_option_names().split(QRegularExpression(QStringLiteral(", | or ")));
        QCOMPARE(completion_words(script, QStringLiteral("--mode\\)\\n\\s*COMPREPLY=\\(\\$\\(compgen -P \"\\$prefix\" -W \"([^\"]*)\"")), modes);

        // The PIDs offered after "rdm get UID" are those dmxcheck knows by name.
        const QStringList pids = captured(script, QStringLiteral("local pids=\"([^\"]*)\"")).remove(QLatin1Char('\\')).simplified().split(' ');
        QCOMPARE(pids.join(' ').toUpper().split(' '), rdm_pid_names());
    }

    // What bash offers as the line is typed: the completion function run as bash runs it.
    void bash_completes_as_typed_data()
    {
        QTest::addColumn<QStringList>("words"); // after "dmxcheck", the last one the word being completed
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("an option's value after =") << QStringList{"set", "--mode", "=", "en"} << QStringList{"enttec-pro"};
        QTest::newRow("right after =") << QStringList{"set", "--mode", "="} << QStringList{"open-dmx", "enttec-pro", "generic"};
        QTest::newRow("= not a word break") << QStringList{"set", "--mode=en"} << QStringList{"--mode=enttec-pro"};
        QTest::newRow("the patterns") << QStringList{"set", "--pattern", "u"} << QStringList{"universe-id"};
        QTest::newRow("the forms --in takes") << QStringList{"loop", "--in", ""} << QStringList{"sacn:", "artnet:", "enttec-pro:"};
        QTest::newRow("rdm's action") << QStringList{"rdm", "--ola", "1", "i"} << QStringList{"info", "identify"};
        QTest::newRow("a PID after get UID") << QStringList{"rdm", "get", "7a70:1", "lamp_h"} << QStringList{"lamp_hours"};
        QTest::newRow("a PID, options between") << QStringList{"rdm", "get", "--ola", "1", "7a70:1", "-d", "2", "sensor_v"}
                                                << QStringList{"sensor_value"};
        QTest::newRow("a status type after the PID") << QStringList{"rdm", "get", "7a70:1", "status_messages", "w"} << QStringList{"warning"};
        QTest::newRow("on or off after identify UID") << QStringList{"rdm", "identify", "7a70:1", ""} << QStringList{"on", "off"};
        QTest::newRow("an option of rdm") << QStringList{"rdm", "info", "7a70:1", "--sub"} << QStringList{"--sub-device"};
    }
    void bash_completes_as_typed()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        QStringList quoted{QStringLiteral("dmxcheck")};
        for (const QString& word : words)
            quoted << QLatin1Char('\'') + word + QLatin1Char('\'');
        const QString script = QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _dmxcheck; printf '%s\\n' \"${COMPREPLY[@]}\"")
                                   .arg(QStringLiteral(SOURCE_ROOT "/packaging/dmxcheck.bash-completion"), quoted.join(QLatin1Char(' ')))
                                   .arg(words.size());
        QProcess bash;
        bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), script});
        QVERIFY(bash.waitForFinished(60000));
        QCOMPARE(bash.exitCode(), 0);
        QStringList got = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(got, offered);
    }

    void zsh_completion()
    {
        const QString script = read_source(QStringLiteral("packaging/_dmxcheck"));
        QVERIFY(!script.isEmpty());
        QStringList described;
        static const QRegularExpression description(QStringLiteral("'([a-z]+):"));
        for (const QRegularExpressionMatch& match : description.globalMatch(captured(script, QStringLiteral("\\n\\s*commands=\\((.*?)\\n\\s*\\)"))))
            described << match.captured(1);
        QCOMPARE(described, command_names() << QStringLiteral("help"));

        // Each command's branch: the options it names itself, and those of the arrays it names.
        // Once one output is on the line, the others are no longer offered: each output carries
        // the exclusion of all of them, the outputs dmxcheck chooses one of.
        QString one_output;
        try {
            read_check_arguments({QStringLiteral("set"), QStringLiteral("--all"), QStringLiteral("5")});
        } catch (const UsageError& error) {
            one_output = error.message();
        }
        QStringList outputs_named;
        static const QRegularExpression option_name(QStringLiteral("--[a-z]+"));
        for (const QRegularExpressionMatch& match : option_name.globalMatch(one_output.section(QLatin1Char(':'), 1)))
            if (match.captured(0) != QLatin1String("--mode"))
                outputs_named << match.captured(0);
        QCOMPARE(captured(script, QStringLiteral("local one='\\(([^)]*)\\)'")).split(QLatin1Char(' ')), outputs_named);
        static const QRegularExpression excluded(QStringLiteral("\\$one'(--[a-z]+)"));
        QStringList marked;
        for (const QRegularExpressionMatch& match : excluded.globalMatch(captured(script, QStringLiteral("\\n\\s*outputs=\\((.*?)\\n\\s*\\)"))))
            marked << match.captured(1);
        QCOMPARE(as_set(marked), as_set(outputs_named));

        const QSet<QString> every = zsh_argument_options(captured(script, QStringLiteral("\\n\\s*every=\\((.*?)\\n\\s*\\)")));
        const QSet<QString> outputs = zsh_argument_options(captured(script, QStringLiteral("\\n\\s*outputs=\\((.*?)\\n\\s*\\)")));
        QVERIFY(!every.isEmpty() && !outputs.isEmpty());
        for (const CheckCommand command : dmxcheck_commands()) {
            const QString branch =
                captured(script, QStringLiteral("\\n\\s*(?:[a-z]+ \\| )*%1(?: \\| [a-z]+)*\\)\\n(.*?);;").arg(command_name(command)));
            QVERIFY2(!branch.isEmpty(), qPrintable(command_name(command)));
            QSet<QString> completed = zsh_argument_options(branch);
            if (branch.contains(QLatin1String("$every")))
                completed.unite(every);
            if (branch.contains(QLatin1String("$outputs")))
                completed.unite(outputs);
            QCOMPARE(completed, taken_by(command));
        }
    }
};

QTEST_GUILESS_MAIN(TestDmxCheckDocs)
#include "test_dmxcheck_docs.moc"
