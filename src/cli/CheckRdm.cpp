// dmxcheck rdm: the fixtures on a line, one fixture read whole, its address, label and identify
// set (and read back), one parameter by PID, and the patch with its overlaps; as lines or as one
// JSON value.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <atomic>

#include "CheckSession.h"
#include "core/Ipv4.h"
#include "engine/RdmLine.h"
#include "protocol/RdmCodec.h"
#include "rdm/RdmPatch.h"

namespace {

// "no RDM responder answered on OLA universe 1"
QString no_responder(RdmSession& session) { return QStringLiteral("no RDM responder answered on ") + session.transport().name(); }

// An absent number becomes JSON null, so the key stays in the object and null can be told from a
// real 0.
QJsonValue number_or_null(std::optional<int> value) { return value ? QJsonValue(*value) : QJsonValue(); }
// Empty text becomes null too: a label that is empty and one that was not read look the same in
// the JSON.
QJsonValue text_or_null(const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

// Bytes 0x01 0xa4 come out as "01 a4"; get() shows a reply this way when it has no decoded lines
// for it.
QString hex_bytes(const std::vector<std::uint8_t>& data)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())).toHex(' '));
}

// One object runs one command on two threads. run() stays on the caller's thread and is alone in
// changing stop_; run_command() and the action methods work on the worker thread and give back the
// exit status. stopping_ carries the interruption from the first to the second, and each action
// reaches the fixtures through the RdmSession it is handed.
class RdmRun final : public CheckSession {
public:
    using CheckSession::CheckSession;

    // The command runs on a thread of its own (with an event loop, for Art-Net's port); this one
    // watches for Ctrl+C and the like meanwhile, which stop it at its next step.
    int run()
    {
        // A daemon given by name is looked up here, before the command's own thread starts.
        if (args_.ola) {
            // The look-up can end without an address in two ways: an interruption leaves this text
            // empty and its reason in stop_, which is then the exit status, while a failed look-up
            // fills the text and is reported as NotFound.
            QString why;
            const std::optional<OlaServer> server = ola_server(why);
            if (!server)
                return why.isEmpty() ? static_cast<int>(stop_) : fail_command(why, ErrorKind::NotFound);
            // Written before the worker starts, so open_line() can read it there without a lock.
            server_ = *server;
        }
        // The worker writes this through a reference, and it is read only after wait() has
        // returned true, so a plain int is enough. It is declared before the thread object and so
        // outlives it.
        int status = EXIT_DONE;
        std::unique_ptr<QThread> worker(QThread::create([this, &status] { status = run_command(); }));
        worker->start();
        // wait() gives false at each time-out and true once the thread has ended. A command of 120
        // ms takes two time-outs and ends in the third wait. The loop goes on after an
        // interruption as well, because the worker still uses status and the members of this
        // object until it returns.
        while (!worker->wait(QDeadlineTimer(std::chrono::milliseconds(INTERRUPT_LOOK)))) {
            // Testing stop_ first keeps the first interruption and asks io_ no more after it. The
            // zero wait only polls; the pause between two looks is the thread wait above.
            if (stop_ == Interruption::None && (stop_ = io_.wait(std::chrono::milliseconds(0))) != Interruption::None) {
                stopping_ = true;
                // The flag has to be set before this call: a thread blocked in the atomic's wait()
                // checks the value again when woken, and would go back to sleep if it still read
                // false.
                stopping_.notify_all();
            }
        }
        // An interruption outranks the command's own status, even when the command managed to
        // finish after it.
        return stop_ != Interruption::None ? int(stop_) : status;
    }

private:
    // The longest time between two looks for an interruption. It adds nothing to a command that
    // finishes, since wait() returns as soon as the thread ends.
    static constexpr int INTERRUPT_LOOK = 50; // ms
    OlaServer server_; // --ola-server's address

    int run_command()
    {
        // Declared outside the try so that the session, which refers to the transport, is
        // destroyed first. The transport is opened and destroyed on the worker thread.
        std::unique_ptr<RdmTransport> line;
        try {
            line = open_line();
            // Handed over before the session begins, so that the first exchange can already be
            // stopped. The transport gets a pointer to a member of this object, which outlives it.
            line->stop_when(&stopping_);
            RdmSession session(*line);
            switch (args_.rdm_action) {
            case RdmAction::Discover: return discover(session);
            case RdmAction::Info: return info(session);
            case RdmAction::Address: return address(session);
            case RdmAction::Identify: return identify(session);
            case RdmAction::Label: return label(session);
            case RdmAction::Get: return get(session);
            case RdmAction::Patch: return patch(session);
            }
        } catch (const DMXError& error) {
            // Once a stop was asked for, an error that arrives is taken as its result and not
            // printed. The status returned here is not seen, as run() answers with stop_ instead.
            if (stopping_)
                return EXIT_OUTPUT_ERROR; // ended by the operator: the interruption says why
            return fail_command(error.message(), error.kind());
        }
        // Reached only if the action matches none of the cases above. The switch has no default,
        // so a compiler can warn when a new RdmAction is not handled.
        return EXIT_DONE;
    }

    // Goes from false to true once and is not reset, so an RdmRun serves a single command. It is
    // atomic because one thread sets it while the other reads it.
    std::atomic<bool> stopping_{false};

    // The arguments allow only outputs that carry RDM: each is opened as the window opens it.
    std::unique_ptr<RdmTransport> open_line()
    {
        // The options are tried in a fixed order, --ola, then --port, and Art-Net is what remains:
        // its branch tests nothing itself and relies on the arguments having been checked before.
        RdmOutput output;
        if (args_.ola) {
            output.kind = OutputKind::Ola;
            // Uses the address run() resolved, not the name as typed in args_.
            output.ola = {server_, *args_.ola};
        } else if (!args_.port.isEmpty()) {
            // args_.mode must hold a value whenever a port is given, since it is dereferenced
            // twice below without a test.
            output.kind = OutputKind::UsbCom;
            // The device entry is put together from the port's name alone, without a search for
            // interfaces; the name serves for both text fields.
            output.device = DetectedDevice{args_.port, DeviceKind::Serial, args_.port, *args_.mode};
            output.mode = *args_.mode;
        } else {
            output.kind = OutputKind::ArtNet;
            output.artnet = {args_.artnet, args_.universe};
        }
        // A DMXError thrown while planning or opening ends in run_command()'s catch and becomes
        // the command's error message.
        return plan_rdm_line(output, platform_).open();
    }

    void json(const QJsonValue& value)
    {
        // QJsonDocument holds an array or an object and nothing else, so only those two may be
        // passed in: a bare number such as 42 would turn into an empty object and print as {}. The
        // compact form keeps the value on one line.
        io_.out(QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                                  : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    }

    int discover(RdmSession& session)
    {
        const std::vector<RdmUid> uids = session.discover(true);
        if (args_.json) {
            QJsonArray list;
            for (const RdmUid uid : uids)
                list.append(QJsonObject{{QStringLiteral("uid"), uid.text()}});
            json(list);
        } else {
            for (const RdmUid uid : uids)
                io_.out(uid.text());
        }
        // This comes after the output in both forms, so a JSON reader still gets an empty array,
        // while the message goes to the error output and the status tells a script that nobody
        // answered.
        if (uids.empty()) {
            say_error(no_responder(session));
            return EXIT_OUTPUT_ERROR;
        }
        return EXIT_DONE;
    }

    // "7a70:ffffff01", "7a70:ffffff01 sub-device 2": the target of a command
    QString target() const { return rdm_target_text(args_.rdm_uid, args_.rdm_sub_device); }
    QJsonObject target_json() const
    {
        QJsonObject object{{QStringLiteral("uid"), args_.rdm_uid.text()}};
        // Sub-device 0 is the fixture itself, so the key is left out for it: uid alone means the
        // root, and uid with sub_device 2 means its second sub-device.
        if (args_.rdm_sub_device != 0)
            object.insert(QStringLiteral("sub_device"), args_.rdm_sub_device);
        return object;
    }
    // The target's keys go in first, and insert() replaces a key that is already there, so a field
    // named uid or sub_device would overwrite the target. QJsonObject sorts its keys, so the order
    // of the fields does not decide the printed order.
    QJsonObject with_target(std::initializer_list<std::pair<QString, QJsonValue>> fields) const
    {
        QJsonObject object = target_json();
        for (const auto& [key, value] : fields)
            object.insert(key, value);
        return object;
    }

    int info(RdmSession& session)
    {
        const RdmFixture fixture = session.read(args_.rdm_uid, args_.rdm_sub_device);
        // read() has to deliver info or throw, as it is dereferenced without a test. The reference
        // points into fixture, which lives to the end of the method.
        const RdmDeviceInfo& info = *fixture.info;
        // Sensors are read apart from the fixture so that their failure does not lose the rest:
        // the list then stays empty, the message is kept for the end, and the command still
        // returns EXIT_DONE.
        std::vector<RdmSensor> sensors;
        QString sensors_failed;
        try {
            sensors = session.sensors(fixture.uid, info.sensors, fixture.sub_device);
        } catch (const RdmFailure& failure) {
            sensors_failed = failure.message();
        }
        // The marker value for "no start address" becomes an empty optional here, so it can't be
        // printed as if it were a slot number: JSON shows null and the rows show "none".
        const auto address = [](const RdmFixture& one) {
            const std::uint16_t start = one.info->start_address;
            return start == RDM_NO_ADDRESS ? std::nullopt : std::optional<int>(start);
        };
        // Empty when no personality description was read; the callers then print null or leave out
        // the brackets.
        const auto personality_name = [](const RdmFixture& one) {
            return one.personality ? one.personality->description : QString();
        };
        if (args_.json) {
            QJsonArray sensor_list;
            // A sensor with a definition but no value still gets its entry, with present and
            // reading as null, which keeps it apart from a sensor that reads 0.
            for (const RdmSensor& sensor : sensors)
                sensor_list.append(QJsonObject{
                    {QStringLiteral("sensor"), sensor.definition.number},
                    {QStringLiteral("description"), sensor.definition.description},
                    {QStringLiteral("type"), rdm_sensor_type_text(sensor.definition.type)},
                    {QStringLiteral("present"), sensor.value ? QJsonValue(sensor.value->present) : QJsonValue()},
                    {QStringLiteral("reading"), sensor.value ? QJsonValue(rdm_sensor_reading(sensor.value->present, sensor.definition)) : QJsonValue()},
                    {QStringLiteral("range"), rdm_sensor_range_text(sensor.definition)},
                    {QStringLiteral("text"), rdm_sensor_text(sensor.definition, sensor.value)}});
            QJsonArray sub_list;
            for (const RdmFixture& sub : fixture.sub_devices)
                sub_list.append(QJsonObject{{QStringLiteral("sub_device"), sub.sub_device},
                                            {QStringLiteral("name"), sub.name()},
                                            {QStringLiteral("label"), text_or_null(sub.label)},
                                            {QStringLiteral("dmx_address"), number_or_null(address(sub))},
                                            {QStringLiteral("footprint"), sub.info->footprint},
                                            {QStringLiteral("personality"), sub.info->personality},
                                            {QStringLiteral("personality_name"), text_or_null(personality_name(sub))}});
            // The cast of software_version picks one of QJsonValue's number constructors outright;
            // an unsigned type would be ambiguous between them.
            QJsonObject object = with_target({{QStringLiteral("manufacturer"), text_or_null(fixture.manufacturer)},
                                              {QStringLiteral("model"), text_or_null(fixture.model)},
                                              {QStringLiteral("label"), text_or_null(fixture.label)},
                                              {QStringLiteral("category"), rdm_category_text(info.category)},
                                              {QStringLiteral("software_version"), qint64(info.software_version)},
                                              {QStringLiteral("software"), text_or_null(fixture.software)},
                                              {QStringLiteral("dmx_address"), number_or_null(address(fixture))},
                                              {QStringLiteral("footprint"), info.footprint},
                                              {QStringLiteral("personality"), info.personality},
                                              {QStringLiteral("personality_name"), text_or_null(personality_name(fixture))},
                                              {QStringLiteral("personalities"), info.personalities},
                                              {QStringLiteral("sub_devices"), info.sub_devices},
                                              {QStringLiteral("sensors"), info.sensors},
                                              {QStringLiteral("sensor_values"), sensor_list}});
            // Left out when a sub-device was asked for. For the root it is present even when
            // empty, so a missing key and an empty list mean different things.
            if (fixture.sub_device == 0)
                object.insert(QStringLiteral("sub_device_list"), sub_list);
            // Lets a reader tell the cases apart: "sensors" 3 with an empty "sensor_values" and
            // this key means the reading failed, not that the fixture has none.
            if (!sensors_failed.isEmpty())
                object.insert(QStringLiteral("sensors_failed"), sensors_failed);
            json(object);
            return EXIT_DONE;
        }
        // An empty value still prints its name and the tab, so a row does not disappear just
        // because the fixture gave no text.
        const auto row = [this](const QString& name, const QString& value) { io_.out(name + QLatin1Char('\t') + value); };
        row(QStringLiteral("UID"), fixture.uid.text());
        if (fixture.sub_device != 0)
            row(QStringLiteral("Sub-device"), QString::number(fixture.sub_device));
        row(QStringLiteral("Manufacturer"), fixture.manufacturer);
        row(QStringLiteral("Model"), fixture.model);
        row(QStringLiteral("Label"), fixture.label);
        row(QStringLiteral("Category"), rdm_category_text(info.category));
        // With the text "2.1" and the number 513 the row reads "2.1 (513)"; without a text it is
        // the number alone.
        row(QStringLiteral("Software"), fixture.software.isEmpty() ? QString::number(info.software_version)
                                                                   : QStringLiteral("%1 (%2)").arg(fixture.software).arg(info.software_version));
        row(QStringLiteral("DMX address"), address(fixture) ? QString::number(*address(fixture)) : QStringLiteral("none"));
        row(QStringLiteral("Footprint"), QString::number(info.footprint));
        QString personality = QStringLiteral("%1 of %2").arg(info.personality).arg(info.personalities);
        if (!personality_name(fixture).isEmpty())
            personality += QStringLiteral(" (%1)").arg(personality_name(fixture));
        row(QStringLiteral("Personality"), personality);
        row(QStringLiteral("Sub-devices"), QString::number(info.sub_devices));
        // The numbers are filled in one by one, but the two free texts go in with a single arg()
        // call: replaced together, a "%5" inside a personality's name is not taken for the place
        // of the label. A row reads, say, address 101, footprint 12, personality 1 (Basic), label
        // "Left".
        for (const RdmFixture& sub : fixture.sub_devices)
            row(QStringLiteral("Sub-device %1").arg(sub.sub_device),
                QStringLiteral("address %1, footprint %2, personality %3%4%5")
                    .arg(address(sub) ? QString::number(*address(sub)) : QStringLiteral("none"))
                    .arg(sub.info->footprint)
                    .arg(sub.info->personality)
                    .arg(personality_name(sub).isEmpty() ? QString() : QStringLiteral(" (%1)").arg(personality_name(sub)),
                         sub.label.isEmpty() ? QString() : QStringLiteral(", label \"%1\"").arg(sub.label)));
        row(QStringLiteral("Sensors"), QString::number(info.sensors));
        for (const RdmSensor& sensor : sensors)
            row(QStringLiteral("Sensor %1").arg(sensor.definition.number), rdm_sensor_text(sensor.definition, sensor.value));
        if (!sensors_failed.isEmpty())
            say_error(sensors_failed);
        return EXIT_DONE;
    }

    int address(RdmSession& session)
    {
        // The answer is the address the fixture holds afterwards, so success rests on comparing it
        // and not on the request having been accepted. Asked for 101, a fixture that stays at 1
        // gives "kept DMX start address 1 (asked 101)" and a failing status.
        const int now = session.set_address(args_.rdm_uid, args_.rdm_address, args_.rdm_sub_device);
        if (now != args_.rdm_address)
            return fail_command(QStringLiteral("%1 kept DMX start address %2 (asked %3)").arg(target()).arg(now).arg(args_.rdm_address));
        if (args_.json)
            json(with_target({{QStringLiteral("dmx_address"), now}}));
        else
            io_.out(QStringLiteral("%1 DMX start address %2").arg(target()).arg(now));
        return EXIT_DONE;
    }

    int identify(RdmSession& session)
    {
        // What is printed below is the state asked for; a failure shows only as an exception,
        // which run_command() reports. The UID may be a broadcast here, the one action for which
        // read_rdm_words() lets it through.
        session.identify(args_.rdm_uid, args_.rdm_on, args_.rdm_sub_device);
        if (args_.json)
            json(with_target({{QStringLiteral("identify"), args_.rdm_on}}));
        else
            io_.out(QStringLiteral("%1 identify %2").arg(target(), args_.rdm_on ? QStringLiteral("on") : QStringLiteral("off")));
        return EXIT_DONE;
    }

    int label(RdmSession& session)
    {
        const QString now = session.set_label(args_.rdm_uid, args_.rdm_label, args_.rdm_sub_device);
        // The comparison is exact, including case and trailing characters, so a fixture that
        // stores only the first part of the text counts as a failure and both texts are shown.
        if (now != args_.rdm_label)
            return fail_command(QStringLiteral("%1 kept the label \"%2\" (asked \"%3\")").arg(target(), now, args_.rdm_label));
        if (args_.json)
            json(with_target({{QStringLiteral("label"), now}}));
        else
            io_.out(QStringLiteral("%1 label \"%2\"").arg(target(), now));
        return EXIT_DONE;
    }

    int get(RdmSession& session)
    {
        const std::vector<std::uint8_t> data = session.get(args_.rdm_uid, args_.rdm_pid, args_.rdm_data, args_.rdm_sub_device);
        // A sensor's value reads in its units where its definition answers.
        std::optional<RdmSensorDefinition> definition;
        // The definition is asked for with the same data as the value, since both requests name
        // the sensor by its number. It comes second, so a fixture that refuses it has already
        // given its value.
        if (args_.rdm_pid == rdm_pid::SENSOR_VALUE && !args_.rdm_data.empty()) {
            try {
                definition = parse_rdm_sensor_definition(session.get(args_.rdm_uid, rdm_pid::SENSOR_DEFINITION, args_.rdm_data, args_.rdm_sub_device));
            } catch (const RdmFailure&) {
                // the raw numbers, then
            }
        }
        // The decoder gets a null pointer when no definition was read; the pointer is into the
        // local optional and holds only for this method.
        const RdmDecoded decoded = rdm_decode(args_.rdm_pid, data, definition ? &*definition : nullptr);
        const QString pid = rdm_pid_text(args_.rdm_pid);
        if (args_.json) {
            // Here the bytes have no separators, 00 65 being "0065", unlike in the text form.
            // "text" is null when the PID was not decoded, while a decoded answer gives an array.
            json(with_target({{QStringLiteral("pid"), pid},
                              {QStringLiteral("data"), QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data.data()),
                                                                                      qsizetype(data.size())).toHex())},
                              {QStringLiteral("value"), decoded.value},
                              {QStringLiteral("text"), decoded.decoded() ? QJsonValue(QJsonArray::fromStringList(decoded.lines)) : QJsonValue()}}));
            return EXIT_DONE;
        }
        QStringList lines = decoded.lines;
        // An answer without decoded lines still prints one: "(no data)" when the reply was empty,
        // otherwise its bytes, such as "00 65 (not decoded)".
        if (lines.isEmpty())
            lines << (data.empty() ? QStringLiteral("(no data)") : hex_bytes(data) + QStringLiteral(" (not decoded)"));
        // Target and PID are repeated on each line, so an answer of several lines can be filtered
        // or sorted line by line.
        for (const QString& line : lines)
            io_.out(QStringLiteral("%1\t%2\t%3").arg(target(), pid, line));
        return EXIT_DONE;
    }

    int patch(RdmSession& session)
    {
        std::vector<RdmFixture> fixtures;
        // Only an RdmFailure from reading one fixture is passed over. Another kind of error leaves
        // the loop and ends the whole command without a patch.
        for (const RdmUid uid : session.discover(true)) {
            try {
                fixtures.push_back(session.read(uid));
            } catch (const RdmFailure& failure) {
                say_error(failure.message()); // named once; the patch goes on without it
            }
        }
        const RdmPatch patch = rdm_patch(fixtures);
        if (args_.json) {
            QJsonArray placed, unplaced, overlaps;
            for (const RdmPatchEntry& entry : patch.placed)
                placed.append(QJsonObject{{QStringLiteral("uid"), entry.uid.text()},
                                          {QStringLiteral("sub_device"), entry.sub_device},
                                          {QStringLiteral("name"), entry.name},
                                          {QStringLiteral("first"), entry.first},
                                          {QStringLiteral("last"), entry.last}});
            for (const RdmPatchEntry& entry : patch.unplaced)
                unplaced.append(QJsonObject{{QStringLiteral("uid"), entry.uid.text()},
                                            {QStringLiteral("sub_device"), entry.sub_device},
                                            {QStringLiteral("name"), entry.name}});
            for (const RdmOverlap& overlap : patch.overlaps)
                overlaps.append(QJsonObject{{QStringLiteral("a"), overlap.a.uid.text()},
                                            {QStringLiteral("a_sub_device"), overlap.a.sub_device},
                                            {QStringLiteral("b"), overlap.b.uid.text()},
                                            {QStringLiteral("b_sub_device"), overlap.b.sub_device},
                                            {QStringLiteral("first"), overlap.first},
                                            {QStringLiteral("last"), overlap.last},
                                            {QStringLiteral("text"), overlap.text()}});
            json(QJsonObject{{QStringLiteral("fixtures"), placed}, {QStringLiteral("no_slots"), unplaced}, {QStringLiteral("overlaps"), overlaps}});
        } else {
            for (const RdmPatchEntry& entry : patch.placed)
                io_.out(QStringLiteral("%1\t%2\t%3").arg(channel_span_text(entry.first, entry.last), entry.uid.text(), entry.name));
            // The dash stands where placed entries have their channel span, which keeps three
            // tab-separated columns in both kinds of row.
            for (const RdmPatchEntry& entry : patch.unplaced)
                io_.out(QStringLiteral("-\t%1\t%2").arg(entry.uid.text(), entry.name));
            for (const RdmOverlap& overlap : patch.overlaps)
                io_.out(overlap.text());
        }
        if (fixtures.empty() && patch.overlaps.empty())
            say_error(no_responder(session));
        // Success needs at least one fixture read and no overlap, so a script can use the status
        // as a check of the patch. Fixtures on 1-12 and 10-21 share 10 to 12: all is printed, yet
        // the status is EXIT_OUTPUT_ERROR. A fixture that could not be read does not change the
        // status while another was read.
        return patch.overlaps.empty() && !fixtures.empty() ? EXIT_DONE : EXIT_OUTPUT_ERROR;
    }
};

} // namespace

// A new RdmRun for each call, so the stop flag starts out false; the temporary lives until run()
// has returned.
int run_rdm(const CheckArguments& arguments, const Platform& platform, const CheckIo& io) { return RdmRun(arguments, platform, io).run(); }
