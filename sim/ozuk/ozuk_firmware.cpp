// The 100-gigabit firmware peer's answers and command log.
#include "sim/ozuk/ozuk_firmware.h"

#include <stdio.h>

#include <algorithm>

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"


namespace zkt::sim {

namespace {

// Plays the firmware end of the command queues: it takes a descriptor and buffer, changes the
// peer's state, writes the answer in place and logs both. Injected faults, a personality and the
// simulator layout get the command first, in that order, and then a switch on the opcode hands it
// to a handler or to the link, DFX or package peers. Locks are timed against the virtual clock,
// and the change and global locks live in the device state instead of in this peer. NVM commands
// work on a flash image and report erases, updates and activations by event as well.
constexpr u8 kRcOk = 0, kRcEperm = 1, kRcBadOpcode = 3, kRcBusy = 12, kRcInvalid = 14;
// An SBus command the SerDes chip refused: the I/O error code.
constexpr u8 kRcSerdesFailed = 5;
constexpr u16 kChangeLock = 3, kGlobalLock = 4;
constexpr u16 kRecipeResource = 5, kFirstHostRecipe = 10;
constexpr u32 kElementSize = 6;

} // namespace

// Sets the default capabilities and connects the link peer. Both callbacks hold this object's
// address, so it must stay in place while the link is in use. The event sink and channel are
// looked up when an event comes, so they can be set later.
OzukFirmware::OzukFirmware()
{
    // Two functions, their queues and vectors, one logical port.
    device_caps = {{5, 1, 0x3, 0, 0}, {23, 1, 768, 0, 0}, {24, 1, 1, 1, 8}, {65, 1, 256, 0, 0},
                   {66, 1, 256, 0, 0}, {67, 1, 1024, 0, 0}, {114, 1, 0, 0x1, 0}};
    function_caps = {{23, 1, 384, 0, 0}, {24, 1, 1, 1, 8}, {65, 1, 64, 0, 0}, {66, 1, 64, 0, 0},
                     {67, 1, 64, 0, 1}, {71, 1, 9728, 0, 0}};
    link.on_event = [this](const QueueDescriptor &event) {
        if (events_)
            events_(link_event_channel, event);
    };
    link.trace = [this](const std::string &line) { Trace(line); };
}

// Runs one command from start to end. Handlers return a code and edit the descriptor and buffer in
// place; the status, log entry, observers and trace line are then handled here for every path,
// including injected faults.
DescriptorQueueEngine::Outcome OzukFirmware::Answer(Channel channel, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    Command command;
    command.channel = channel;
    // The request is copied first because handlers write their answers over the same descriptor.
    command.request = desc;
    // The incoming buffer is logged only when the descriptor says it carries data for the
    // firmware.
    if (DescGet16(desc, 0) & DescriptorQueueEngine::kFlagRd)
        command.buffer_in = buffer;
    u8 rc = kRcOk;
    u32 injected = 0;
    // A faulted command skips its handler, so it changes no state there, but it is still logged
    // and shown to observers.
    const bool faulted = faults && faults->TakeCommand("firmware", DescGet16(desc, 2), &injected);
    if (faulted) {
        // answered with the fault's status
    } else if (personality && personality(channel, desc, buffer, &rc)) {
        // answered by the personality
    } else if (simulator_layout && SimulatorCommand(channel, desc, buffer, &rc)) {
        // answered in the simulator's layout
    } else switch (DescGet16(desc, 2)) {
    case 0x0001:
        DescPut32(desc, 20, fw_build);
        desc[24] = 0;
        desc[25] = (u8)fw_major;
        desc[26] = (u8)fw_minor;
        desc[27] = (u8)fw_patch;
        desc[28] = 0;
        desc[29] = (u8)api_major;
        desc[30] = (u8)api_minor;
        desc[31] = (u8)api_patch;
        break;
    case 0x0002:
        // The stored version is the four descriptor bytes 16-19 followed by the whole buffer.
        driver_version.assign(desc.begin() + 16, desc.begin() + 20);
        driver_version.insert(driver_version.end(), buffer.begin(), buffer.end());
        break;
    case 0x0003:
        shutdown_requests++;
        last_unloading = desc[16];
        break;
    case 0x0004:
        pf_context = desc[16];
        break;
    case 0x000A:
    case 0x000B:
        rc = AnswerCapabilities(desc, buffer, DescGet16(desc, 2) == 0x000A ? function_caps : device_caps);
        // Lets a test report more capabilities than the buffer holds: with 6 listed and an
        // overstated count of 2 the driver is told 8.
        if (rc == kRcOk)
            DescPut32(desc, 20, DescGet32(desc, 20) + overstated_count);
        break;
    case 0x0110:
        pxe_clears++;
        break;
    case 0x0200:
        rc = SwitchConfig(desc, buffer);
        break;
    case 0x0008:
    case 0x0009:
        rc = Resource(channel, desc, DescGet16(desc, 2) == 0x0008);
        break;
    case 0x0208:
    case 0x0209:
        rc = IdPool(desc, buffer, DescGet16(desc, 2) == 0x0208);
        break;
    case 0x0210:
    case 0x0211:
    case 0x0212:
    case 0x0213:
        rc = VsiCommand(desc, buffer);
        break;
    case 0x0290:
    case 0x0291:
    case 0x0292:
    case 0x0293:
        rc = RecipeCommand(desc, buffer);
        break;
    case 0x02A0:
    case 0x02A1:
    case 0x02A2:
        rc = SwitchRules(desc, buffer);
        break;
    case 0x0260:
    case 0x0261:
        rc = MirrorCommand(desc, buffer);
        break;
    case 0x0280:
        // Three words at descriptor bytes 16, 20 and 24; opcode 0x0281 reads the same three back.
        for (int i = 0; i < 3; i++)
            storm[i] = DescGet32(desc, 16 + 4 * i);
        break;
    case 0x0281:
        for (int i = 0; i < 3; i++)
            DescPut32(desc, 16 + 4 * i, storm[i]);
        break;
    case 0x0204:
    case 0x020A:
        rc = ResourceQuery(desc, buffer);
        break;
    case 0x0400:
    case 0x0401:
    case 0x0403:
    case 0x0404:
    case 0x0408:
    case 0x0409:
    case 0x040A:
    case 0x040F:
    case 0x0410:
    case 0x0411:
    case 0x0415:
        rc = Scheduler(desc, buffer);
        break;
    case 0x06E2:
    case 0x06E3:
    case 0x06EE:
        rc = I2cCommand(desc, buffer);
        break;
    case 0x0682:
        rc = dfx.Answer(desc, buffer);
        break;
    case 0x0A00:
    case 0x0A01:
    case 0x0A02:
    case 0x0A03:
    case 0x0A04:
    case 0x0A05:
    case 0x0A06:
    case 0x0A07:
    case 0x0A08:
    case 0x0A09:
    case 0x0301:
    case 0x0302:
    case 0x0303:
    case 0x0306:
        rc = LldpCommand(desc, buffer);
        break;
    case 0x040E:
        rc = PortEts(desc, buffer);
        break;
    case 0x0C00:
        rc = Sideband(buffer);
        break;
    case 0x0683:
        rc = DnlRead(desc, buffer);
        break;
    case 0x0680:
        rc = DnlStatus(desc, buffer);
        break;
    case 0x0622:
        // Recorded, then answered by the link peer.
        link_management.push_back(desc[19]);
        rc = link.Answer(desc, buffer);
        break;
    case 0x06E0:
        rc = LinkTopology(desc);
        break;
    case 0x0605:
    case 0x0620:
        // The PHY handler sees the command first, but its return code is dropped: the link peer's
        // code is the answer.
        PhyCommand(desc);
        rc = link.Answer(desc, buffer);
        break;
    case 0x0619:
    case 0x0681:
    case 0x06E4:
    case 0x06E5:
    case 0x06EC:
    case 0x06ED:
        rc = PhyCommand(desc);
        break;
    case 0x0C40: // the global configuration lock's holder downloads
        // Without the global lock, or after its time ran out, the download is refused and the
        // package store is not touched.
        rc = ResourceOwner(kGlobalLock) == (int)channel ? pkg_store().Download(buffer, desc[16] & 1) : kRcEperm;
        if (rc == kRcOk && (desc[16] & 1))
            device_->global_no_work = true; // loaded: later takers have no work
        break;
    case 0x0C41:
        rc = pkg_store().Upload(buffer, DescGet16(desc, 4));
        break;
    case 0x0C43:
        rc = pkg_store().InfoList(buffer);
        break;
    case 0x0C42: // only the holder of the change lock changes the tables
        // The holder must ask on the channel that took the lock; another channel of the same peer
        // gets the permission error.
        rc = ResourceOwner(kChangeLock) == (int)channel
                 ? pkg_store().Update(buffer, DescGet16(desc, 4), desc[16] & 1)
                 : kRcEperm;
        break;
    case 0x0701:
    case 0x0702:
    case 0x0703:
    case 0x0704:
    case 0x0705:
    case 0x0706:
    case 0x0707:
    case 0x0708:
        rc = NvmCommand(channel, desc, buffer);
        break;
    case 0x070A:
        package_data = buffer;
        break;
    case 0x070B:
        component_tables.emplace_back(desc[19], buffer);
        desc[16] = component_response;
        desc[17] = response_code;
        break;
    case 0x0709:
        Trace("emp-reset");
        if (on_emp_reset)
            on_emp_reset();
        break;
    case 0xFF11: {
        static const char kLog[] = "firmware log: link up\n";
        // The rest of the buffer stays zero. The text is cut to a short buffer and its terminator
        // is not copied.
        std::fill(buffer.begin(), buffer.end(), 0);
        std::copy(kLog, kLog + std::min(buffer.size(), sizeof(kLog) - 1), buffer.begin());
        break;
    }
    default: {
        const u16 opcode = DescGet16(desc, 2);
        // Link events go to the channel that last sent this opcode, leaving aside the window and
        // any channel numbered after it.
        if (opcode == 0x0607 && channel < kWindow)
            link_event_channel = channel;
        // The link peer answers its own opcodes; the data path follows the
        // MAC loopback through its observer.
        auto extra = extra_commands.find(opcode);
        // The link peer comes before the extra commands, so an extra command registered for an
        // opcode the link handles is not reached. An opcode nobody knows gets code 3.
        rc = OzukLinkPeer::Handles(opcode)   ? link.Answer(desc, buffer)
             : extra != extra_commands.end() ? extra->second(channel, desc, buffer)
                                             : kRcBadOpcode;
        break;
    }
    }
    // Written before the copy below, so the log holds the status too. An injected status replaces
    // the handler's code.
    DescPut16(desc, 6, faulted ? (u16)injected : rc);
    command.answer = desc;
    command.buffer_out = buffer;
    // The entry is in the log before observers run, so one that reads the log finds the command it
    // is told of.
    commands_.Append(command);
    for (const auto &observer : observers)
        observer(command);
    char line[48];
    snprintf(line, sizeof(line), "%s 0x%04X", ChannelName(channel), DescGet16(command.request, 2));
    Trace(line);
    return DescriptorQueueEngine::Outcome::Complete;
}

// Lists the ports and then the default VSI, page by page. The request's cursor is the first
// element wanted, and the answer's cursor is where to go on, with 0 for the end: five elements in
// pages of two give cursors 2, 4 and 0.
u8 OzukFirmware::SwitchConfig(QueueDescriptor &desc, std::vector<u8> &buffer) const
{
    std::vector<u16> elements; // three words each
    for (u32 i = 0; i < switch_ports; i++) {
        elements.push_back((u16)(i & 0x3FF));
        elements.push_back(switch_id);
        elements.push_back(pf);
    }
    if (default_vsi != kNoVsi) {
        // The VSI number takes the low ten bits and the type starts at bit 14: number 5 of type 2
        // gives 0x8005.
        elements.push_back((u16)((default_vsi & 0x3FF) | (u32)default_vsi_type << 14));
        elements.push_back(switch_id);
        elements.push_back(pf);
    }
    const u32 total = (u32)elements.size() / 3;
    const u32 cursor = DescGet16(desc, 18);
    // Only whole elements are sent: a buffer of 20 bytes has room for three, and the page setting
    // may lower that.
    u32 room = (u32)buffer.size() / kElementSize;
    if (room > switch_page)
        room = switch_page;
    // A cursor at or past the end gives an empty page instead of wrapping below zero.
    u32 count = cursor < total ? total - cursor : 0;
    if (count > room)
        count = room;
    std::fill(buffer.begin(), buffer.end(), 0);
    for (u32 i = 0; i < count; i++) {
        for (u32 w = 0; w < 3; w++) {
            const u16 word = elements[(cursor + i) * 3 + w];
            buffer[i * kElementSize + 2 * w] = (u8)word;
            buffer[i * kElementSize + 2 * w + 1] = (u8)(word >> 8);
        }
    }
    const u32 next = cursor + count;
    DescPut16(desc, 18, (u16)(next < total ? next : 0));
    // The count may be overstated for a test, but the length in bytes 4-5 covers just the elements
    // written.
    DescPut16(desc, 20, (u16)(count + overstated_count));
    DescPut16(desc, 4, (u16)(count * kElementSize));
    return kRcOk;
}

const char *OzukFirmware::ChannelName(Channel channel)
{
    static const char *const kNames[kChannels] = {"admin",    "tools",    "type6", "type7", "mailbox",
                                                  "sideband", "type8",    "type9", "window"};
    return channel < kChannels ? kNames[channel] : "?";
}

// Opens and closes the file for each line, so lines are on disk as they happen and other writers
// can append between them. A file that cannot be opened drops the line without an error.
void OzukFirmware::Trace(const std::string &line) const
{
    if (trace_path.empty())
        return;
    if (FILE *file = fopen(trace_path.c_str(), "a")) {
        fprintf(file, "%s\n", line.c_str());
        fclose(file);
    }
}

// The clock counts nanoseconds. Without a clock the time stays 0, so a grant with a nonzero
// timeout does not run out.
u64 OzukFirmware::NowMs() const
{
    return clock_ ? clock_->Peek() / 1000000 : 0;
}

// The change and global locks are kept with the device, where owners are told apart by their peer;
// other resources are tracked in this peer alone.
std::map<u16, OzukFirmware::Owner> &OzukFirmware::OwnersOf(u16 resource) const
{
    return resource == kChangeLock || resource == kGlobalLock ? device_->locks : owners_;
}

// Makes the resource look held by someone else (-2, no peer) for the given time. A time of 0 frees
// it.
void OzukFirmware::HoldResource(u16 resource, u64 remaining_ms)
{
    OwnersOf(resource)[resource] = {remaining_ms ? -2 : -1, NowMs() + remaining_ms, nullptr};
}

// Gives the holding channel, -1 when the resource is free or the grant has run out, and -2 when
// the holder is not this peer. Callers compare the result with their own channel, so -2 matches
// none.
int OzukFirmware::ResourceOwner(u16 resource) const
{
    const std::map<u16, Owner> &owners = OwnersOf(resource);
    auto it = owners.find(resource);
    if (it == owners.end() || it->second.channel == -1)
        return -1;
    // A grant ends with its time, the holder's own as another's.
    if (it->second.until_ms <= NowMs())
        return -1;
    return it->second.who == this ? it->second.channel : -2;
}

u8 OzukFirmware::Resource(Channel channel, QueueDescriptor &desc, bool request)
{
    const u16 resource = DescGet16(desc, 16);
    Owner &owner = OwnersOf(resource)[resource];
    const int holder = ResourceOwner(resource);
    // A release by anyone but the holder also succeeds, but leaves the owner as it is.
    if (!request) {
        if (holder == (int)channel)
            owner = Owner{};
        return kRcOk;
    }
    // Checked before the holder: once a package is loaded, status 2 tells a caller that there is
    // nothing to do, and no lock is granted.
    if (resource == kGlobalLock && device_->global_no_work) {
        DescPut16(desc, 28, 2);
        return kRcOk;
    }
    // The two kinds of refusal differ: the global lock answers code 0 with status 1 in bytes
    // 28-29, while other resources answer busy. Both give the time left in milliseconds.
    if (holder != -1 && holder != (int)channel) {
        const u64 now = NowMs();
        DescPut32(desc, 20, (u32)(owner.until_ms > now ? owner.until_ms - now : 0));
        if (resource == kGlobalLock) {
            DescPut16(desc, 28, 1);
            return kRcOk;
        }
        return kRcBusy;
    }
    // Also reached by the current holder, whose second request starts the full time again.
    owner = {(int)channel, NowMs() + resource_timeout_ms, this};
    DescPut32(desc, 20, resource_timeout_ms);
    DescPut16(desc, 28, 0);
    return kRcOk;
}

// Allocates or releases IDs listed in the buffer: type in the low 12 bits of the first word, count
// in the second, then two bytes per ID. Three IDs need 4 + 6 = 10 bytes. Allocated IDs are written
// over the list.
u8 OzukFirmware::IdPool(QueueDescriptor &desc, std::vector<u8> &buffer, bool allocate)
{
    if (buffer.size() < 4)
        return kRcInvalid;
    const u16 type = (u16)((buffer[0] | buffer[1] << 8) & 0x0FFF);
    const u16 count = (u16)(buffer[2] | buffer[3] << 8);
    if (4u + 2u * count > buffer.size())
        return kRcInvalid;
    (void)desc;
    if (!allocate) {
        // A freed VSI or prune list forgets its members.
        for (u16 i = 0; i < count; i++) {
            const u16 id = (u16)(buffer[4 + 2 * i] | buffer[5 + 2 * i] << 8);
            allocated_ids[type & 0x7F].erase(id);
            if ((type & 0x7F) == 0x03)
                vsi_lists.erase(id);
            else if ((type & 0x7F) == 0x04)
                prune_lists.erase(id);
        }
        return kRcOk;
    }
    u16 &next = next_ids_[type];
    // Recipes below 10 are not handed to the host, so the first recipe allocated is number 10.
    if ((type & 0x7F) == kRecipeResource && next < kFirstHostRecipe)
        next = kFirstHostRecipe;
    for (u16 i = 0; i < count; i++) {
        // The counter only moves forward, so a released ID does not come back until the 16 bits
        // wrap.
        const u16 id = next++;
        allocated_ids[type & 0x7F].insert(id);
        buffer[4 + 2 * i] = (u8)id;
        buffer[5 + 2 * i] = (u8)(id >> 8);
    }
    return kRcOk;
}

// Reads or writes one sideband register: byte 0 picks the device and a nonzero byte 2 means write.
// The SerDes hook is asked first, and when it declines, a plain register map answers.
u8 OzukFirmware::Sideband(std::vector<u8> &buffer)
{
    if (buffer.size() < 12)
        return kRcInvalid;
    auto get32 = [&](size_t at) {
        return (u32)buffer[at] | (u32)buffer[at + 1] << 8 | (u32)buffer[at + 2] << 16 | (u32)buffer[at + 3] << 24;
    };
    // The low 16 address bits come from bytes 6-7 and the rest from bytes 8-11: 0x1234 and 1 give
    // 0x11234. The device byte sits above these 48 bits in the key, so equal addresses on two
    // devices stay apart.
    const u64 address = (u64)get32(8) << 16 | (u32)(buffer[6] | buffer[7] << 8);
    const u64 key = (u64)buffer[0] << 48 | address;
    u32 data = buffer.size() >= 16 ? get32(12) : 0;
    bool ok = false;
    if (serdes && serdes(buffer[0], buffer[2] != 0, (u32)address, &data, &ok)) {
        if (!ok)
            return kRcSerdesFailed;
        // Only a read returns data, in bytes 4-7; a write leaves the buffer as sent.
        for (unsigned i = 0; i < 4 && !buffer[2]; i++)
            buffer[4 + i] = (u8)(data >> (8 * i));
        return kRcOk;
    }
    if (buffer[2]) {
        // A read needs 12 bytes, but a write needs 16 because its data is in bytes 12-15.
        if (buffer.size() < 16)
            return kRcInvalid;
        sideband_registers[key] = get32(12);
        return kRcOk;
    }
    // A register not yet written reads 0, and reading it adds no entry to the map.
    const u32 value = sideband_registers.count(key) ? sideband_registers[key] : 0;
    for (unsigned i = 0; i < 4; i++)
        buffer[4 + i] = (u8)(value >> (8 * i));
    return kRcOk;
}

// Sends the completion event of a command, after any unrelated events a test wants mixed in, so
// that a driver has to match the opcode it waits for.
void OzukFirmware::Event(Channel channel, const QueueDescriptor &desc, u16 retval)
{
    if (!events_)
        return;
    for (u32 i = 0; i < interleaved_events; i++) {
        QueueDescriptor other{};
        DescPut16(other, 2, 0x0680);
        events_(channel, other);
    }
    // A withheld completion event: the command was carried out and answered,
    // the event that reports it never comes.
    if (faults && faults->TakeEvent("firmware", DescGet16(desc, 2))) {
        Trace("event withheld");
        return;
    }
    QueueDescriptor event{};
    DescPut16(event, 2, DescGet16(desc, 2));
    // Bytes 16-31 are taken from the descriptor as it stands now, so changes to it must be made
    // before the event is raised.
    std::copy(desc.begin() + 16, desc.end(), event.begin() + 16);
    DescPut16(event, 6, retval);
    events_(channel, event);
}

u8 OzukFirmware::NvmCommand(Channel channel, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    // Module 0, the shadow RAM, is not held up by the busy state; reads, erases and updates of
    // other modules are.
    const bool on_module = opcode >= 0x0701 && opcode <= 0x0703 && DescGet16(desc, 20) != 0;
    if (nvm_busy_ && on_module) {
        // Busy lasts for a number of commands, not for a time: with 2 set, two module commands are
        // refused, the second one reports the end through the callback, and the third is carried
        // out.
        if (--nvm_busy_ == 0 && on_nvm_busy)
            on_nvm_busy(false);
        return kRcBusy;
    }
    u8 rc = kRcOk;
    switch (opcode) {
    case 0x0701:
        return NvmRead(desc, buffer);
    case 0x0702:
        rc = NvmErase(desc);
        Event(channel, desc, rc);
        return rc;
    case 0x0703:
        rc = NvmUpdate(desc, buffer);
        // Byte 19 of the event carries the reset type the update needs, not
        // the request's last-command flag.
        desc[19] = (u8)((desc[19] & ~1u) | (reset_type_perst ? 1u : 0u));
        Event(channel, desc, rc);
        return rc;
    case 0x0706:
        // A value of 2 recomputes the checksum first; other values only verify. A match is
        // answered with the fixed base value, and a mismatch with the sum the image really has.
        if (desc[16] == 2)
            nvm.FixChecksum();
        DescPut16(desc, 18, nvm.Word(0x3F) == nvm.Checksum() ? OzukNvm::kChecksumBase : nvm.Checksum());
        return kRcOk;
    case 0x0707:
        activation_flags = desc[19];
        SetPendingUpdates(desc[19]);
        Event(channel, desc, kRcOk);
        return kRcOk;
    case 0x0704:
        std::fill(buffer.begin(), buffer.end(), 0);
        // One entry of zeros is reported when the buffer has at least four bytes, otherwise none.
        DescPut16(desc, 18, buffer.size() >= 4 ? 1 : 0);
        return kRcOk;
    default:
        return kRcOk;
    }
}

// Copies a range of the flash image into the buffer. Module 0 means the shadow RAM, or the whole
// flash when bit 7 of byte 19 is set; other modules are looked up for their place and size.
u8 OzukFirmware::NvmRead(const QueueDescriptor &desc, std::vector<u8> &buffer)
{
    // The offset has 24 bits: bytes 16-17 hold 0x2345 and byte 18 holds 0x01 for 0x012345.
    const u32 offset = DescGet16(desc, 16) | (u32)desc[18] << 16;
    const u16 module = DescGet16(desc, 20);
    const u32 length = DescGet16(desc, 22);
    u32 base = 0, limit = 0;
    if (module == 0 && !(desc[19] & 0x80)) {
        // The shadow RAM: the valid bank, addressed from its start or by its
        // place on the flash.
        base = nvm.valid_bank();
        limit = std::max(nvm.shadow_ram_words() * 2, OzukNvm::kBankBytes);
        // An offset at or past a nonzero bank start is already a place on the flash, so the base
        // becomes 0; otherwise the bank start would be added twice.
        if (offset >= base && base)
            base = 0, limit += OzukNvm::kBankBytes;
    } else if (module == 0) {
        limit = (u32)nvm.image().size();
    } else if (!nvm.Place(module, &base, &limit)) {
        return kRcInvalid;
    }
    // A range may end exactly at the limit. A longer one is refused whole, and the buffer stays
    // unchanged.
    if ((u64)offset + length > limit || length > buffer.size())
        return kRcInvalid;
    std::copy(nvm.image().begin() + base + offset, nvm.image().begin() + base + offset + length, buffer.begin());
    return kRcOk;
}

// Writes the buffer into the flash image at a field, the shadow RAM or a module. All checks come
// before the copy, so a refused update leaves the image unchanged.
u8 OzukFirmware::NvmUpdate(const QueueDescriptor &desc, const std::vector<u8> &buffer)
{
    const u32 offset = DescGet16(desc, 16) | (u32)desc[18] << 16;
    const u16 module = DescGet16(desc, 20);
    const u32 length = DescGet16(desc, 22);
    u32 base = 0, limit = 0;
    if (desc[19] & 0x40) {
        // A preserved-field TLV named by its type: addressed from its length
        // word, so that byte 2 is its first value word.
        if (!nvm.Tlv(module, &base, &limit))
            return kRcInvalid;
    } else if (module == 0) {
        base = nvm.valid_bank();
        limit = nvm.shadow_ram_words() * 2;
        // Covers words that are touched in part: offset 3 with length 2 checks words 1 and 2. A
        // single read-only word refuses the whole update.
        for (u32 word = offset / 2; word < (offset + length + 1) / 2; word++) {
            if (nvm.read_only_words.count(word))
                return kRcEperm;
        }
    } else if (!nvm.Module(module, &base, &limit)) {
        return kRcInvalid;
    }
    if ((u64)offset + length > limit || length > buffer.size())
        return kRcInvalid;
    std::copy(buffer.begin(), buffer.begin() + length, nvm.image().begin() + base + offset);
    return kRcOk;
}

// Fills the module with 0xFF, first saving its content for a rollback.
u8 OzukFirmware::NvmErase(const QueueDescriptor &desc)
{
    u32 base = 0, size = 0;
    if (!nvm.Module(DescGet16(desc, 20), &base, &size))
        return kRcInvalid;
    // Only the first erase saves a copy. A second erase before the updates are cleared would
    // otherwise replace the old content with a half-finished update.
    if (!previous_copies_.count(base))
        previous_copies_[base].assign(nvm.image().begin() + base, nvm.image().begin() + base + size);
    std::fill(nvm.image().begin() + base, nvm.image().begin() + base + size, 0xFF);
    return kRcOk;
}

// Activation 0x18 adds capabilities 73 and 75. Bit 0x40 adds none, whatever other bits are set,
// and restores the saved modules instead.
void OzukFirmware::SetPendingUpdates(u8 activation)
{
    // Capabilities 73, 75 and 77 announce a pending NVM, option ROM and
    // netlist until the EMP reset; a rollback (0x40) drops them.
    static const u8 kBits[][2] = {{0x08, 73}, {0x10, 75}, {0x20, 77}};
    for (const auto &bit : kBits) {
        auto same = [&](const FirmwareCapability &cap) { return cap.id == bit[1]; };
        if ((activation & 0x40) || !(activation & bit[0]))
            continue;
        // A second activation does not list the same capability twice.
        if (std::none_of(device_caps.begin(), device_caps.end(), same))
            device_caps.push_back({bit[1], 1, 1, 0, 0});
    }
    if (activation & 0x40) {
        // The copies go back before the clearing below, which throws them away.
        for (const auto &[base, copy] : previous_copies_)
            std::copy(copy.begin(), copy.end(), nvm.image().begin() + base);
        ClearPendingUpdates();
    }
}

// Takes the firmware version from the record in the NVM module. A module too small, or one without
// the 0x5A mark after the three version bytes, such as an erased one, leaves the current version
// in place.
void OzukFirmware::AdoptModuleVersion()
{
    u32 offset = 0, size = 0;
    if (!nvm.Module(OzukNvm::kNvmModule, &offset, &size) || size < kVersionRecord + 4)
        return;
    const u8 *record = &nvm.image()[offset + kVersionRecord];
    if (record[3] != 0x5A)
        return;
    fw_major = record[0];
    fw_minor = record[1];
    fw_patch = record[2];
}

// Forgets the saved modules as well as the three announcements, so no rollback is possible
// afterwards and the next erase saves a new copy.
void OzukFirmware::ClearPendingUpdates()
{
    previous_copies_.clear();
    device_caps.erase(std::remove_if(device_caps.begin(), device_caps.end(),
                                     [](const FirmwareCapability &cap) {
                                         return cap.id == 73 || cap.id == 75 || cap.id == 77;
                                     }),
                      device_caps.end());
}

// Lists the logged commands' opcodes in order, taken from the request because a handler may have
// rewritten the answer.
std::vector<u16> OzukFirmware::Opcodes() const
{
    std::vector<u16> opcodes;
    for (const Command &command : commands_.entries())
        opcodes.push_back(DescGet16(command.request, 2));
    return opcodes;
}

// Turns the command log into queue log entries. Entries and channels are two lists matched by
// position, so both must grow together.
bool OzukFirmware::WriteLog(const std::string &path) const
{
    std::vector<DescriptorQueueEngine::LogEntry> entries;
    std::vector<u32> channels;
    for (const Command &command : commands_.entries()) {
        DescriptorQueueEngine::LogEntry entry;
        entry.written = command.request;
        entry.write_back = command.answer;
        entry.buffer_in = command.buffer_in;
        entry.buffer_out = command.buffer_out;
        // A command enters the log after its answer is written, so an entry without one cannot
        // occur here.
        entry.answered = true;
        entries.push_back(entry);
        channels.push_back((u32)command.channel);
    }
    return WriteQueueLog(path, entries, &channels);
}

} // namespace zkt::sim
