/*
 * Turns the words after "rdm" into the CheckArguments fields the command runs from, and explains
 * which outputs carry RDM. One table holds the actions with the words they take; the parser, its
 * usage messages and the list of names read from it. Parsing goes from the action to the count of
 * words, the UID and then the action's own value, and throws at the first that does not fit.
 * Fields set before a throw stay set, so the arguments are fit for use only after a normal return.
 */
#include "CheckRdmWords.h"

#include <algorithm>

#include "CheckSpelling.h"
#include "config/DriverModes.h"
#include "engine/RdmLine.h"
#include "protocol/RdmCodec.h"
#include "protocol/RdmParameters.h"

namespace {

// The part in braces is a placeholder that rdm_outputs() replaces with the names of the modes that
// carry RDM.
const char* const RDM_OUTPUTS = "RDM goes over --ola UNIVERSE, --artnet HOST or --port NAME --mode {rdm modes}";

// A word in takes that starts with "[" is optional: read_rdm_words() counts the required words by
// that character.
struct RdmActionRule {
    RdmAction action;
    const char* name;
    QStringList takes; // what follows the action, in order
};

// Built at the first call and the same object afterwards, which the search relies on when it takes
// begin() and end() from separate calls. A new action needs a row here, a case in
// RdmRun::run_command() and, if it takes a value, one in read_rdm_words().
const std::vector<RdmActionRule>& rdm_actions()
{
    static const std::vector<RdmActionRule> actions{
        {RdmAction::Discover, "discover", {}},
        {RdmAction::Info, "info", {QStringLiteral("UID")}},
        {RdmAction::Address, "address", {QStringLiteral("UID"), QStringLiteral("N")}},
        {RdmAction::Identify, "identify", {QStringLiteral("UID"), QStringLiteral("on|off")}},
        {RdmAction::Label, "label", {QStringLiteral("UID"), QStringLiteral("TEXT")}},
        {RdmAction::Get, "get", {QStringLiteral("UID"), QStringLiteral("PID"), QStringLiteral("[DATA]")}},
        {RdmAction::Patch, "patch", {}},
    };
    return actions;
}

} // namespace

QString rdm_outputs() { return QString::fromLatin1(RDM_OUTPUTS).replace(QLatin1String("{rdm modes}"), mode_option_names(&DriverMode::carries_rdm)); }

QString no_rdm_output(const QString& option)
{
    // --to and --priority are answered as sACN options, the same as --sacn itself.
    if (option == QLatin1String("--sacn") || option == QLatin1String("--to") || option == QLatin1String("--priority"))
        return carries_no_rdm(QStringLiteral("sACN")) + QStringLiteral(": ") + rdm_outputs();
    if (option == QLatin1String("--udmx"))
        return carries_no_rdm(QStringLiteral("a uDMX")) + QStringLiteral(": ") + rdm_outputs();
    if (option == QLatin1String("--device"))
        return QStringLiteral("RDM goes to an Enttec Pro by its port: --port NAME --mode ") + mode_option_names(&DriverMode::carries_rdm);
    return {};
}

void read_rdm_words(CheckArguments& a, const QStringList& words)
{
    QStringList names = rdm_action_names();
    if (words.isEmpty())
        throw UsageError(QStringLiteral("rdm needs an action: %1").arg(names.join(QStringLiteral(", "))));
    // The match is exact and case-sensitive, so "Info" is unknown and the message adds what
    // nearest() suggests.
    const auto rule = std::find_if(rdm_actions().begin(), rdm_actions().end(),
                                   [&](const RdmActionRule& r) { return words[0] == QLatin1String(r.name); });
    if (rule == rdm_actions().end())
        throw UsageError(QStringLiteral("unknown RDM action %1%2").arg(words[0], nearest(words[0], names)));
    a.rdm_action = rule->action;
    const QStringList given = words.mid(1);
    // What a PID takes after it is the PID's to say (get): the words that must be there are the others.
    const auto needed = std::count_if(rule->takes.begin(), rule->takes.end(), [](const QString& word) { return !word.startsWith(QLatin1Char('[')); });
    // get lists three words, one of them optional, so two are needed: "get UID" alone gives one
    // and throws.
    if (given.size() < needed)
        throw UsageError(QStringLiteral("rdm %1 takes %2").arg(QLatin1String(rule->name), rule->takes.join(QLatin1Char(' '))));
    // get may have more data words than the table lists; rdm_get_data() judges them below. For
    // "info UID x" the table has one word, so given[1], "x", is named as the surplus.
    if (given.size() > rule->takes.size() && rule->action != RdmAction::Get)
        throw UsageError(QStringLiteral("unexpected argument \"%1\"").arg(given[rule->takes.size()]));
    // discover and patch end here. The other actions need at least the UID, so given[0] exists
    // from here on.
    if (rule->takes.isEmpty())
        return;
    const std::optional<RdmUid> uid = parse_rdm_uid(given[0]);
    if (!uid)
        throw UsageError(QStringLiteral("\"%1\" is not a UID such as 7a70:ffffff00").arg(given[0]));
    // The other actions wait for one fixture's answer, and responders do not answer a broadcast.
    // Manufacturer 0xFFFF addresses all makers; another one narrows the message to "of a
    // manufacturer".
    if (uid->broadcast() && a.rdm_action != RdmAction::Identify)
        throw UsageError(QStringLiteral("%1 is every responder%2: name one fixture")
                             .arg(uid->text(), uid->manufacturer == 0xFFFF ? QString() : QStringLiteral(" of a manufacturer")));
    a.rdm_uid = *uid;
    // value() gives an empty string where info has no second word, and the const reference keeps
    // that temporary alive.
    const QString& value = given.value(1);
    switch (a.rdm_action) {
    case RdmAction::Address: {
        bool ok = false;
        a.rdm_address = value.toInt(&ok);
        // Text such as "12x" fails through ok; "0" and "513" are numbers but fail the range.
        if (!ok || a.rdm_address < 1 || a.rdm_address > CHANNELS)
            throw UsageError(QStringLiteral("a DMX start address is 1 to 512, not \"%1\"").arg(value));
        break;
    }
    case RdmAction::Identify:
        if (value.compare(QLatin1String("on"), Qt::CaseInsensitive) != 0 && value.compare(QLatin1String("off"), Qt::CaseInsensitive) != 0)
            throw UsageError(QStringLiteral("identify takes on or off, not \"%1\"").arg(value));
        a.rdm_on = value.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0;
        break;
    case RdmAction::Label:
        // Only 0x20 to 0x7E pass, one byte each, so the count of characters is also the label's
        // length in bytes. An empty label is accepted.
        if (value.size() > int(RDM_MAX_LABEL) ||
            std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() > 0x7E; }))
            throw UsageError(QStringLiteral("a device label is at most 32 ASCII characters, not \"%1\"").arg(value));
        a.rdm_label = value;
        break;
    case RdmAction::Get: {
        // The PID has to be known first, because it decides how the words after it are read; with
        // none, mid(2) is an empty list.
        if (const std::optional<std::uint16_t> pid = parse_rdm_pid(value))
            a.rdm_pid = *pid;
        else
            throw UsageError(QStringLiteral("\"%1\" is no PID: give its E1.20 name, such as lamp_hours, or its number, such as 0x0401").arg(value));
        QString why;
        const std::optional<std::vector<std::uint8_t>> data = rdm_get_data(a.rdm_pid, given.mid(2), why);
        if (!data)
            throw UsageError(why);
        a.rdm_data = *data;
        break;
    }
    default:
        break;
    }
}

QStringList rdm_action_names()
{
    QStringList names;
    for (const RdmActionRule& rule : rdm_actions())
        names << QLatin1String(rule.name);
    return names;
}

