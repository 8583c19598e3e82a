#include "EmuHid.h"

// <sys/ioctl.h> must come first: <linux/usbdevice_fs.h> uses its macros.
#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <umockdev.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <stdexcept>

namespace emuhid {

namespace {

constexpr uint8_t kStringDescriptor = 3;
constexpr uint8_t kDeviceDescriptor = 1;
constexpr uint8_t kConfigDescriptor = 2;
constexpr uint8_t kHidReportDescriptor = 0x22;

void put16(Bytes &out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

std::string hexString(const Bytes &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

std::string dec3(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03u", value & 0xFF);
    return text;
}

// A string descriptor: length, type 3, UTF-16LE of the (ASCII) text.
Bytes stringDescriptor(const std::string &text)
{
    const size_t units = std::min<size_t>(text.size(), 126);
    Bytes out;
    out.push_back(static_cast<uint8_t>(2 + 2 * units));
    out.push_back(kStringDescriptor);
    for (size_t i = 0; i < units; ++i)
        put16(out, static_cast<unsigned char>(text[i]));
    return out;
}

UMockdevIoctlData *resolve(UMockdevIoctlData *data, size_t offset, size_t length)
{
    GError *error = nullptr;
    UMockdevIoctlData *child = umockdev_ioctl_data_resolve(data, offset, length, &error);
    if (error != nullptr)
        g_error_free(error);
    return child;
}

usbdevfs_urb *urbOf(UMockdevIoctlData *data)
{
    return reinterpret_cast<usbdevfs_urb *>(data->data);
}

// Applies a scripted failure to a URB when one is due. A Timeout failure
// leaves the URB unanswered (*neverAnswer) until libusb discards it.
bool applyFailure(int &count, Failure how, usbdevfs_urb *urb, bool *neverAnswer)
{
    if (count <= 0)
        return false;
    --count;
    if (how == Failure::Stall)
        urb->status = -EPIPE;
    else if (how == Failure::IoError)
        urb->status = -EPROTO;
    else
        *neverAnswer = true;
    return true;
}

Testbed *g_current = nullptr;

// Removes the testbed's directory if the process exits without destroying it
// (a failing test that calls exit()).
void removeLeftOverTestbed()
{
    if (g_current == nullptr)
        return;
    const std::string root = g_current->rootDir();
    std::error_code error;
    if (!root.empty())
        std::filesystem::remove_all(root, error);
}

}  // namespace

Bytes reportDescriptor(uint8_t inputCount, uint8_t outputCount, uint8_t featureCount)
{
    return Bytes{0x06, 0x00, 0xFF,        // Usage Page (vendor)
                 0x09, 0x01,              // Usage
                 0xA1, 0x01,              // Collection (application)
                 0x15, 0x00,              // Logical Minimum 0
                 0x26, 0xFF, 0x00,        // Logical Maximum 255
                 0x75, 0x08,              // Report Size 8
                 0x95, inputCount,   0x09, 0x01, 0x81, 0x02,  // Input
                 0x95, outputCount,  0x09, 0x01, 0x91, 0x02,  // Output
                 0x95, featureCount, 0x09, 0x01, 0xB1, 0x02,  // Feature
                 0xC0};
}

Bytes featureReport(uint8_t deviceByte, uint8_t contexts, uint8_t crc, size_t size)
{
    Bytes out(std::max<size_t>(size, 3), 0);
    out[0] = deviceByte;
    out[1] = contexts;
    out[2] = crc;
    return out;
}

// ---------------------------------------------------------------- Device

struct Device::Client {
    std::deque<UMockdevIoctlData *> pending;     // IN URBs waiting for a report
    std::deque<UMockdevIoctlData *> unanswered;  // URBs held back until discarded
    std::deque<UMockdevIoctlData *> completed;  // ready to be reaped
    ~Client()
    {
        for (UMockdevIoctlData *data : pending)
            g_object_unref(data);
        for (UMockdevIoctlData *data : unanswered)
            g_object_unref(data);
        for (UMockdevIoctlData *data : completed)
            g_object_unref(data);
    }
};

Device::Device(Testbed &testbed, DeviceConfig config, uint8_t bus, uint8_t address)
    : m_testbed(testbed), m_config(std::move(config)), m_bus(bus), m_address(address),
      m_port(m_config.port), m_featureReport(m_config.featureReport),
      m_kernelDriver(m_config.kernelDriver)
{
}

Device::~Device()
{
    if (m_handler != nullptr) {
        g_signal_handlers_disconnect_by_data(m_handler, this);
        g_object_unref(m_handler);
    }
    m_clients.clear();
}

std::string Device::devnode() const
{
    return "/dev/bus/usb/" + dec3(m_bus) + "/" + dec3(m_address);
}

std::string Device::resource() const
{
    return std::to_string(m_config.vendorId) + "_" + std::to_string(m_config.productId) + "_" +
           m_config.serial;
}

Bytes Device::deviceDescriptor() const
{
    Bytes out{18, kDeviceDescriptor};
    put16(out, 0x0200);                 // bcdUSB
    out.insert(out.end(), {0, 0, 0, 64});  // class, subclass, protocol, max packet 0
    put16(out, m_config.vendorId);
    put16(out, m_config.productId);
    put16(out, 0x0100);                 // bcdDevice
    out.insert(out.end(), {1, 2, 3, 1});   // manufacturer, product, serial, configurations
    return out;
}

Bytes Device::configurationDescriptor() const
{
    Bytes body;
    body.insert(body.end(), {9, 4, m_config.interfaceNumber, 0,
                             static_cast<uint8_t>(m_config.endpoints.size()),
                             m_config.interfaceClass, 0, 0, 0});
    if (m_config.interfaceClass == 3) {
        body.insert(body.end(), {9, 0x21, 0x11, 0x01, 0, 1, kHidReportDescriptor});
        put16(body, static_cast<unsigned>(m_config.reportDescriptor.size()));
    }
    for (uint8_t address : m_config.endpoints)
        body.insert(body.end(), {7, 5, address, 3, 64, 0, 1});  // interrupt, 64 bytes, 1 ms

    Bytes out{9, kConfigDescriptor};
    put16(out, static_cast<unsigned>(9 + body.size()));
    out.insert(out.end(), {1, 1, 0, 0x80, 50});  // interfaces, value, string, attributes, power
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Device::descriptors() const
{
    Bytes out = deviceDescriptor();
    const Bytes config = configurationDescriptor();
    out.insert(out.end(), config.begin(), config.end());
    return out;
}

void Device::setOutputReportHook(ReportHook hook)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_outputHook = std::move(hook);
}

void Device::setFeatureWriteHook(ReportHook hook)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_featureHook = std::move(hook);
}

void Device::queueInputReport(Bytes report)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_inputQueue.push_back(std::move(report));
}

size_t Device::pendingInputReports() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_inputQueue.size();
}

void Device::setFeatureReport(Bytes report)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_featureReport = std::move(report);
}

void Device::failOutputReports(int count, Failure how)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failOutput = count;
    m_failOutputHow = how;
}

void Device::failInputReports(int count, Failure how)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failInput = count;
    m_failInputHow = how;
}

void Device::failFeatureTransfers(int count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failFeature = count;
}

void Device::disappear()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_gone)
            return;
        m_gone = true;
    }
    auto *testbed = static_cast<UMockdevTestbed *>(m_testbed.handle());
    umockdev_testbed_uevent(testbed, m_syspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed, m_syspath.c_str());
}

Bytes Device::lastOutputReport() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outputReports.empty() ? Bytes{} : m_outputReports.back();
}

std::vector<Bytes> Device::outputReports() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outputReports;
}

std::vector<Bytes> Device::featureWrites() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_featureWrites;
}

bool Device::waitForOutputReports(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] { return m_outputReports.size() >= count; });
}

bool Device::waitForFeatureWrites(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] { return m_featureWrites.size() >= count; });
}

int Device::outputAttempts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outputAttempts;
}

int Device::inputAttempts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_inputAttempts;
}

int Device::featureReads() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_featureReads;
}

bool Device::claimed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_claimedBy != nullptr;
}

std::string Device::kernelDriver() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_kernelDriver;
}

// ------------------------------------------------- worker-thread side

int Device::handleIoctlThunk(void * /*base*/, void *client, void *self)
{
    return static_cast<Device *>(self)->handleIoctl(client) ? TRUE : FALSE;
}

void Device::clientConnectedThunk(void * /*base*/, void *client, void *self)
{
    // When the process closes the node (or dies), its URBs and claim go.
    g_signal_connect(client, "notify::connected",
                     G_CALLBACK(+[](GObject *object, GParamSpec *, gpointer device) {
                         auto *ioctlClient = reinterpret_cast<UMockdevIoctlClient *>(object);
                         if (!umockdev_ioctl_client_get_connected(ioctlClient))
                             static_cast<Device *>(device)->dropClient(ioctlClient);
                     }),
                     self);
}

void Device::dropClient(void *client)
{
    m_clients.erase(client);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_claimedBy == client)
        m_claimedBy = nullptr;
}

void Device::completeLater(void *client, long result, int err)
{
    auto *ioctlClient = static_cast<UMockdevIoctlClient *>(client);
    const unsigned int delay = m_testbed.reapDelay();
    if (delay == 0) {
        umockdev_ioctl_client_complete(ioctlClient, result, err);
        return;
    }
    struct Later {
        UMockdevIoctlClient *client;
        long result;
        int err;
    };
    auto *later = new Later{ioctlClient, result, err};
    g_object_ref(ioctlClient);
    GSource *source = g_timeout_source_new(delay);
    g_source_set_callback(
        source,
        +[](gpointer data) -> gboolean {
            auto *item = static_cast<Later *>(data);
            if (umockdev_ioctl_client_get_connected(item->client))
                umockdev_ioctl_client_complete(item->client, item->result, item->err);
            return G_SOURCE_REMOVE;
        },
        later,
        +[](gpointer data) {
            auto *item = static_cast<Later *>(data);
            g_object_unref(item->client);
            delete item;
        });
    g_source_attach(source, g_main_context_get_thread_default());
    g_source_unref(source);
}

bool Device::handleIoctl(void *client)
{
    auto *ioctlClient = static_cast<UMockdevIoctlClient *>(client);
    const gulong request = umockdev_ioctl_client_get_request(ioctlClient);
    std::unique_ptr<Client> &state = m_clients[client];
    if (!state)
        state.reset(new Client);

    bool gone;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        gone = m_gone;
    }

    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        handleReap(client, *state);
        return true;
    }
    if (gone) {
        umockdev_ioctl_client_complete(ioctlClient, -1, ENODEV);
        return true;
    }

    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(ioctlClient);
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData *caps = resolve(arg, 0, sizeof(uint32_t));
        if (caps == nullptr) {
            umockdev_ioctl_client_complete(ioctlClient, -1, EFAULT);
            return true;
        }
        const uint32_t value = USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        std::memcpy(caps->data, &value, sizeof value);
        g_object_unref(caps);
        umockdev_ioctl_client_complete(ioctlClient, 0, 0);
        return true;
    }
    case USBDEVFS_GETDRIVER:
        handleGetDriver(client);
        return true;
    case USBDEVFS_DISCONNECT_CLAIM:
        handleDisconnectClaim(client);
        return true;
    case USBDEVFS_IOCTL:
        handleDriverIoctl(client);
        return true;
    case USBDEVFS_CLAIMINTERFACE:
        handleClaim(client, true);
        return true;
    case USBDEVFS_RELEASEINTERFACE:
        handleClaim(client, false);
        return true;
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET:
        umockdev_ioctl_client_complete(ioctlClient, 0, 0);
        return true;
    case USBDEVFS_SUBMITURB:
        handleSubmit(client, *state);
        return true;
    case USBDEVFS_DISCARDURB:
        handleDiscard(client, *state);
        return true;
    default:
        umockdev_ioctl_client_complete(ioctlClient, -1, ENOTTY);
        return true;
    }
}

void Device::handleClaim(void *client, bool claim)
{
    auto *ioctlClient = static_cast<UMockdevIoctlClient *>(client);
    UMockdevIoctlData *data = resolve(umockdev_ioctl_client_get_arg(ioctlClient), 0,
                                      sizeof(unsigned int));
    if (data == nullptr) {
        umockdev_ioctl_client_complete(ioctlClient, -1, EFAULT);
        return;
    }
    unsigned int number = 0;
    std::memcpy(&number, data->data, sizeof number);
    g_object_unref(data);
    if (number != m_config.interfaceNumber) {
        umockdev_ioctl_client_complete(ioctlClient, -1, claim ? ENOENT : EINVAL);
        return;
    }
    int err = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (claim) {
            if ((m_claimedBy != nullptr && m_claimedBy != client) || !m_kernelDriver.empty())
                err = EBUSY;
            else
                m_claimedBy = client;
        } else if (m_claimedBy == client) {
            m_claimedBy = nullptr;
        } else {
            err = EINVAL;
        }
    }
    umockdev_ioctl_client_complete(ioctlClient, err ? -1 : 0, err);
}

void Device::handleGetDriver(void *client)
{
    auto *ioctlClient = static_cast<UMockdevIoctlClient *>(client);
    UMockdevIoctlData *data = resolve(umockdev_ioctl_client_get_arg(ioctlClient), 0,
                                      sizeof(usbdevfs_getdriver));
    if (data == nullptr) {
        umockdev_ioctl_client_complete(ioctlClient, -1, EFAULT);
        return;
    }
    auto *request = reinterpret_cast<usbdevfs_getdriver *>(data->data);
    int err = ENODATA;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (request->interface == m_config.interfaceNumber && !m_kernelDriver.empty()) {
            std::snprintf(request->driver, sizeof request->driver, "%s", m_kernelDriver.c_str());
            err = 0;
        }
    }
    g_object_unref(data);
    umockdev_ioctl_client_complete(ioctlClient, err ? -1 : 0, err);
}

void Device::handleDisconnectClaim(void *client)
{
    auto *ioctlClient = static_cast<UMockdevIoctlClient *>(client);
    UMockdevIoctlData *data = resolve(umockdev_ioctl_client_get_arg(ioctlClient), 0,
                                      sizeof(usbdevfs_disconnect_claim));
    if (data == nullptr) {
        umockdev_ioctl_client_complete(ioctlClient, -1, EFAULT);
        return;
    }
    usbdevfs_disconnect_claim request;
    std::memcpy(&request, data->data, sizeof request);
    g_object_unref(data);
    request.driver[sizeof request.driver - 1] = '\0';
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (request.interface == m_config.interfaceNumber && !m_kernelDriver.empty()) {
            const bool named = m_kernelDriver == request.driver;
            const bool disconnect =
                (request.flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER) ? named
                : (request.flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) ? !named
                                                                             : true;
            if (disconnect)
                m_kernelDriver.clear();
        }
    }
    // The request begins with the interface number, as a claim does.
    handleClaim(client, true);
}

void Device::handleDriverIoctl(void *client)
{
    auto *ioctlClient = static_cast<UMockdevIoctlClient *>(client);
    UMockdevIoctlData *data = resolve(umockdev_ioctl_client_get_arg(ioctlClient), 0,
                                      sizeof(usbdevfs_ioctl));
    if (data == nullptr) {
        umockdev_ioctl_client_complete(ioctlClient, -1, EFAULT);
        return;
    }
    usbdevfs_ioctl request;
    std::memcpy(&request, data->data, sizeof request);
    g_object_unref(data);
    int err = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (request.ifno != m_config.interfaceNumber) {
            err = EINVAL;
        } else if (request.ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
            if (m_kernelDriver.empty())
                err = ENODATA;
            else
                m_kernelDriver.clear();
        } else if (request.ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
            // The driver binds again unless the interface is claimed.
            if (m_claimedBy != nullptr)
                err = EBUSY;
            else
                m_kernelDriver = m_config.kernelDriver;
        } else {
            err = ENOTTY;
        }
    }
    umockdev_ioctl_client_complete(ioctlClient, err ? -1 : 0, err);
}

int Device::handleControl(const uint8_t *setup, uint8_t *data, int capacity, int *actual,
                          Bytes *featureWritten)
{
    const uint8_t requestType = setup[0];
    const uint8_t request = setup[1];
    const unsigned value = setup[2] | (setup[3] << 8);
    const unsigned index = setup[4] | (setup[5] << 8);
    const int length = std::min<int>(setup[6] | (setup[7] << 8), capacity);
    *actual = 0;

    auto answer = [&](const Bytes &bytes) {
        const int n = std::min<int>(length, static_cast<int>(bytes.size()));
        std::memcpy(data, bytes.data(), static_cast<size_t>(n));
        *actual = n;
        return 0;
    };

    if (requestType == 0x80 && request == 6) {  // GET_DESCRIPTOR, device
        const unsigned type = value >> 8;
        const unsigned which = value & 0xFF;
        if (type == kDeviceDescriptor)
            return answer(deviceDescriptor());
        if (type == kConfigDescriptor && which == 0)
            return answer(configurationDescriptor());
        if (type == kStringDescriptor) {
            if (which == 0)
                return m_config.languageTable ? answer(Bytes{4, kStringDescriptor, 0x09, 0x04})
                                              : -EPIPE;
            if (!m_config.stringsReadable)
                return -EPIPE;
            if (which == 1)
                return answer(stringDescriptor(m_config.manufacturer));
            if (which == 2)
                return answer(stringDescriptor(m_config.product));
            if (which == 3)
                return answer(stringDescriptor(m_config.serial));
        }
        return -EPIPE;
    }
    if (requestType == 0x81 && request == 6 && value == (kHidReportDescriptor << 8u) &&
        index == m_config.interfaceNumber) {
        if (!m_config.reportDescriptorReadable)
            return -EPIPE;
        return answer(m_config.reportDescriptor);
    }
    const bool feature = value == 0x0300 && index == m_config.interfaceNumber;
    if (requestType == 0xA1 && request == 1 && feature) {  // GET_REPORT
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_featureReads;
        if (m_failFeature > 0) {
            --m_failFeature;
            return -EPIPE;
        }
        const int n = std::min<int>(length, static_cast<int>(m_featureReport.size()));
        std::memcpy(data, m_featureReport.data(), static_cast<size_t>(n));
        *actual = n;
        return 0;
    }
    if (requestType == 0x21 && request == 9 && feature) {  // SET_REPORT
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_failFeature > 0) {
            --m_failFeature;
            return -EPIPE;
        }
        featureWritten->assign(data, data + length);
        m_featureWrites.push_back(*featureWritten);
        m_changed.notify_all();
        *actual = length;
        return 0;
    }
    if (requestType == 0x00 && request == 9)  // SET_CONFIGURATION
        return 0;
    return -EPIPE;
}

void Device::handleSubmit(void *client, Client &state)
{
    auto *ioctlClient = static_cast<UMockdevIoctlClient *>(client);
    UMockdevIoctlData *data =
        resolve(umockdev_ioctl_client_get_arg(ioctlClient), 0, sizeof(usbdevfs_urb));
    if (data == nullptr) {
        umockdev_ioctl_client_complete(ioctlClient, -1, EFAULT);
        return;
    }
    usbdevfs_urb *urb = urbOf(data);
    uint8_t *buffer = nullptr;
    if (urb->buffer_length > 0) {
        UMockdevIoctlData *bufferData = resolve(data, offsetof(usbdevfs_urb, buffer),
                                                static_cast<size_t>(urb->buffer_length));
        if (bufferData == nullptr) {
            g_object_unref(data);
            umockdev_ioctl_client_complete(ioctlClient, -1, EFAULT);
            return;
        }
        buffer = bufferData->data;  // kept alive by `data`
        g_object_unref(bufferData);
    }
    urb->status = 0;
    urb->actual_length = 0;

    Bytes delivered;
    ReportHook hook;
    bool featureHook = false;
    bool keepPending = false;
    bool neverAnswer = false;  // a scripted timeout: only a discard ends it

    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        if (urb->buffer_length < 8) {
            g_object_unref(data);
            umockdev_ioctl_client_complete(ioctlClient, -1, EINVAL);
            return;
        }
        int actual = 0;
        urb->status = handleControl(buffer, buffer + 8, urb->buffer_length - 8, &actual, &delivered);
        urb->actual_length = actual;
        if (!delivered.empty()) {
            std::lock_guard<std::mutex> lock(m_lock);
            hook = m_featureHook;
            featureHook = true;
        }
    } else if (urb->type == USBDEVFS_URB_TYPE_INTERRUPT && (urb->endpoint & 0x80)) {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_inputAttempts;
        keepPending = true;  // answered at reap time from the input queue
        if (applyFailure(m_failInput, m_failInputHow, urb, &neverAnswer))
            keepPending = neverAnswer;
    } else if (urb->type == USBDEVFS_URB_TYPE_INTERRUPT) {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_outputAttempts;
        if (applyFailure(m_failOutput, m_failOutputHow, urb, &neverAnswer)) {
            keepPending = neverAnswer;
        } else {
            delivered.assign(buffer, buffer + urb->buffer_length);
            m_outputReports.push_back(delivered);
            urb->actual_length = urb->buffer_length;
            hook = m_outputHook;
            m_changed.notify_all();
        }
    } else {
        g_object_unref(data);
        umockdev_ioctl_client_complete(ioctlClient, -1, EINVAL);
        return;
    }

    if (neverAnswer)
        state.unanswered.push_back(data);
    else if (keepPending)
        state.pending.push_back(data);
    else
        state.completed.push_back(data);
    umockdev_ioctl_client_complete(ioctlClient, 0, 0);

    if (hook && (featureHook || !delivered.empty()))
        hook(*this, delivered);
}

void Device::handleReap(void *client, Client &state)
{
    auto *ioctlClient = static_cast<UMockdevIoctlClient *>(client);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_gone) {
            // Unplugged: everything in flight ends, then reaping fails.
            for (auto *list : {&state.pending, &state.unanswered}) {
                for (UMockdevIoctlData *data : *list) {
                    urbOf(data)->status = -ESHUTDOWN;
                    state.completed.push_back(data);
                }
                list->clear();
            }
        } else {
            // Answer pending IN URBs from the queued input reports.
            for (auto it = state.pending.begin();
                 it != state.pending.end() && !m_inputQueue.empty();) {
                usbdevfs_urb *urb = urbOf(*it);
                const Bytes report = m_inputQueue.front();
                m_inputQueue.erase(m_inputQueue.begin());
                const int n = std::min<int>(urb->buffer_length, static_cast<int>(report.size()));
                std::memcpy(urb->buffer, report.data(), static_cast<size_t>(n));
                urb->actual_length = n;
                urb->status = 0;
                state.completed.push_back(*it);
                it = state.pending.erase(it);
            }
        }
    }

    if (state.completed.empty()) {
        bool gone;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            gone = m_gone;
        }
        if (gone)
            umockdev_ioctl_client_complete(ioctlClient, -1, ENODEV);
        else
            completeLater(client, -1, EAGAIN);
        return;
    }

    UMockdevIoctlData *pointer = resolve(umockdev_ioctl_client_get_arg(ioctlClient), 0,
                                         sizeof(void *));
    if (pointer == nullptr) {
        umockdev_ioctl_client_complete(ioctlClient, -1, EFAULT);
        return;
    }
    UMockdevIoctlData *data = state.completed.front();
    state.completed.pop_front();
    umockdev_ioctl_data_set_ptr(pointer, 0, data);
    g_object_unref(data);
    g_object_unref(pointer);
    umockdev_ioctl_client_complete(ioctlClient, 0, 0);
}

void Device::handleDiscard(void *client, Client &state)
{
    auto *ioctlClient = static_cast<UMockdevIoctlClient *>(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(ioctlClient);
    gulong address = 0;
    std::memcpy(&address, arg->data, sizeof address);
    for (auto *list : {&state.pending, &state.unanswered}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if ((*it)->client_addr == address) {
                urbOf(*it)->status = -ENOENT;
                state.completed.push_back(*it);
                list->erase(it);
                umockdev_ioctl_client_complete(ioctlClient, 0, 0);
                return;
            }
        }
    }
    umockdev_ioctl_client_complete(ioctlClient, -1, EINVAL);
}

// ---------------------------------------------------------------- Testbed

Testbed::Testbed()
{
    if (g_current != nullptr)
        throw std::logic_error("emuhid: only one Testbed at a time");
    UMockdevTestbed *testbed = umockdev_testbed_new();
    m_testbed = testbed;
    gchar *root = umockdev_testbed_get_root_dir(testbed);
    m_root = root;
    g_free(root);
    g_current = this;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(removeLeftOverTestbed);
    }
}

Testbed::~Testbed()
{
    // The worker thread stops with the testbed; only then may the devices and
    // their client state go.
    g_object_unref(static_cast<UMockdevTestbed *>(m_testbed));
    m_devices.clear();
    g_current = nullptr;
}

bool Testbed::underPreload()
{
    const char *preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

std::string Testbed::rootDir() const
{
    return m_root;
}

Device &Testbed::addDevice(const DeviceConfig &config)
{
    const uint8_t port = config.port != 0 ? config.port : static_cast<uint8_t>(m_devices.size() + 1);
    std::unique_ptr<Device> device(new Device(*this, config, 1, static_cast<uint8_t>(port + 1)));
    device->m_port = port;

    // The description in umockdev's record format: sysfs path, device node
    // (a regular file holding the descriptors), udev properties, attributes.
    const std::string name = "1-" + std::to_string(port);
    const std::string syspath = "/devices/pci0000:00/0000:00:14.0/usb1/" + name;
    const std::string node = device->devnode().substr(5);  // without "/dev/"
    const std::string blob = hexString(device->descriptors());
    const std::string text =
        "P: " + syspath + "\n"
        "N: " + node + "=" + blob + "\n"
        "E: SUBSYSTEM=usb\n"
        "E: DEVTYPE=usb_device\n"
        "E: DRIVER=usb\n"
        "E: DEVNAME=" + device->devnode() + "\n"
        "E: PRODUCT=" + hex4(config.vendorId) + "/" + hex4(config.productId) + "/100\n"
        "E: BUSNUM=" + dec3(device->m_bus) + "\n"
        "E: DEVNUM=" + dec3(device->m_address) + "\n"
        "A: busnum=" + std::to_string(device->m_bus) + "\\n\n"
        "A: devnum=" + std::to_string(device->m_address) + "\\n\n"
        "A: idVendor=" + hex4(config.vendorId) + "\\n\n"
        "A: idProduct=" + hex4(config.productId) + "\\n\n"
        "A: serial=" + config.serial + "\\n\n"
        "A: manufacturer=" + config.manufacturer + "\\n\n"
        "A: product=" + config.product + "\\n\n"
        "A: speed=12\\n\n"
        "A: bConfigurationValue=1\\n\n"
        "A: bNumConfigurations=1\\n\n"
        "A: bNumInterfaces= 1\\n\n"
        "H: descriptors=" + blob + "\n";
    auto *testbed = static_cast<UMockdevTestbed *>(m_testbed);
    GError *error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, text.c_str(), &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        if (error != nullptr)
            g_error_free(error);
        throw std::runtime_error("emuhid: cannot add device " + name + ": " + message);
    }
    device->m_syspath = "/sys" + syspath;
    const std::string devname = device->devnode();

    UMockdevIoctlBase *handler = umockdev_ioctl_base_new();
    device->m_handler = handler;
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(Device::handleIoctlThunk), device.get());
    g_signal_connect(handler, "client-connected", G_CALLBACK(Device::clientConnectedThunk),
                     device.get());
    if (!umockdev_testbed_attach_ioctl(testbed, devname.c_str(), handler, &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        if (error != nullptr)
            g_error_free(error);
        throw std::runtime_error("emuhid: cannot attach " + devname + ": " + message);
    }
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

}  // namespace emuhid
