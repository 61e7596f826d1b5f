// X3G job files: cutting the command stream into commands, and the packets streamed
// to the printer for them.
#include "FuzzSupport.h"

#include "S3GPacket.h"
#include "X3GReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    X3GReader reader;
    reader.data = Fuzz::bytesOf(data, size);
    int commands = 0;
    // Each command that next() cuts must lie inside the file and its arguments inside the command.
    // It is then framed as the packet streamed for it: the command code byte followed by the
    // arguments.
    while (reader.next()) {
        ++commands;
        Fuzz::require(reader.pos >= 1 && reader.len >= 0 && reader.pos + reader.len <= reader.data.size(),
                      "a command lies inside the file");
        const QByteArray arguments = reader.arguments();
        Fuzz::require(arguments.size() <= reader.len, "the arguments lie inside the command");
        S3GPacket packet;
        packet.appendByte(reader.cmd);
        packet.appendBytes(arguments.constData(), arguments.size());
        const QByteArray frame = packet.framed();
        // framed() returns an empty frame exactly when the code byte plus the arguments exceed
        // kS3GMaxPayload.
        Fuzz::require(frame.isEmpty() == (packet.payload.size() > kS3GMaxPayload), "a short command is framed");
    }
    // Each command takes at least its code byte, so the command count can never exceed the file
    // size.
    Fuzz::require(commands <= reader.data.size(), "every command takes at least its code byte");
    return 0;
}
