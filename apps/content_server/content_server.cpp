#include "content_server/content_server.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "content_server/language_variant.h"
#include "content_server/served_file.h"
#include "content_server/throwaway_ca.h"

namespace kestro::content {

namespace fs = std::filesystem;

namespace {

// The extension is lowered first, so "A.JPG" gives image/jpeg; an unknown or absent extension
// falls through to the generic byte type, which IsCompressible rejects.
std::string ContentTypeFor(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain";
    if (ext == ".html" || ext == ".htm") return "text/html";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".mp4") return "video/mp4";
    if (ext == ".webm") return "video/webm";
    if (ext == ".mp3") return "audio/mpeg";
    return "application/octet-stream";
}

// Decides which files get "${server}" replaced. Other files must keep their exact bytes, since a
// chance match inside an image or video would corrupt it.
bool IsTemplatedText(const fs::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".json" || ext == ".txt" || ext == ".html";
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again. The pattern must not be empty, because an empty one matches at every
// position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The answers a server compresses: text, JSON and XML. The library would compress them itself
// with brotli at its slowest setting, several milliseconds for even a small document on every
// request; a content server compresses them once per answer with gzip at its usual level.
bool IsCompressible(const std::string& contentType) {
    // An event stream is left out although it is text, because its events are meant to arrive one
    // at a time.
    return (contentType.starts_with("text/") && contentType != "text/event-stream") ||
           contentType == "application/json" || contentType == "application/javascript" ||
           contentType.ends_with("+xml") || contentType == "application/xml";
}

// Whether the request lists gzip among its accepted encodings, with a weight above zero.
bool AcceptsGzip(const httplib::Request& req) {
    // A request without the header gives an empty string, so the loop does not run and the answer
    // is no.
    std::string accepted = req.get_header_value("Accept-Encoding");
    // Blanks go and letters are lowered so that "GZIP ; Q=0.5" compares as "gzip;q=0.5".
    accepted.erase(std::remove_if(accepted.begin(), accepted.end(), [](unsigned char c) { return std::isspace(c); }),
                   accepted.end());
    std::transform(accepted.begin(), accepted.end(), accepted.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::size_t start = 0; start < accepted.size();) {
        // For the last item find gives npos, which min turns into the end of the string; start
        // then lies past the end and the loop stops.
        const std::size_t comma = std::min(accepted.find(',', start), accepted.size());
        const std::string item = accepted.substr(start, comma - start);
        start = comma + 1;
        const std::size_t semicolon = item.find(';');
        // The name has to match as a whole, so "x-gzip" and "*" do not count.
        if (item.substr(0, semicolon) != "gzip") continue;
        if (semicolon == std::string::npos) return true;
        // The first gzip entry decides: "gzip;q=0" refuses, "gzip;q=0.5" accepts, and a parameter
        // list without a weight counts as accepted.
        const std::size_t weight = item.find("q=", semicolon);
        return weight == std::string::npos || std::strtod(item.c_str() + weight + 2, nullptr) > 0.0;
    }
    return false;
}

// Compresses in a single deflate call. An empty result means that zlib failed, and SendWhole then
// sends the plain body instead.
std::optional<std::string> Gzip(const std::string& plain) {
    z_stream stream{};
    // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of
    // its own format.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound gives the largest size the output can take, which is what lets one call with
    // Z_FINISH complete the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(plain.size())), '\0');
    // The cast only satisfies zlib's non-const pointer type; deflate reads its input and does not
    // write to it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Cuts the buffer from the upper bound down to the bytes really written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

fs::path MakeTempDirectory() {
    std::random_device rd;
    const auto base = fs::temp_directory_path();
    for (;;) {
        auto candidate = base / ("kestro-tls-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        // create_directory returns false without an error when the name already exists, so the
        // loop tries another random name. Only a real error, such as a missing base directory,
        // ends it with an exception. The directory returned is therefore newly made, and ~Impl may
        // delete it whole.
        if (fs::create_directory(candidate, ec)) return candidate;
        if (ec) throw std::runtime_error("ContentServer: cannot create a directory in " + base.string());
    }
}

// Headers the server library adds to a request on its own; they were not sent.
bool IsServerAddedHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Makes a response body piece by piece: the given body, or filler bytes ('x', zeros when
// compressed), optionally gzip-compressed on the way.
class BodyMaker {
public:
    // A generatedBytes above zero takes precedence over the body, which is then not even copied.
    explicit BodyMaker(const Response& response)
        : literal_(response.generatedBytes > 0 ? std::string() : response.body),
          remaining_(response.generatedBytes > 0 ? response.generatedBytes : literal_.size()),
          filler_(response.gzip ? '\0' : 'x'), gzip_(response.gzip) {
        if (gzip_) deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    }
    ~BodyMaker() {
        if (gzip_) deflateEnd(&stream_);
    }
    // A copy would share zlib's internal state, and both destructors would release it.
    BodyMaker(const BodyMaker&) = delete;
    BodyMaker& operator=(const BodyMaker&) = delete;

    // The next piece; false when it is the last.
    bool Next(std::string& piece) {
        // Pieces hold at most 64 KiB of plain data. A filler of 150000 bytes comes as 65536, 65536
        // and 18928, with true, true and false returned.
        constexpr std::size_t kPiece = 1u << 16;
        const std::size_t size = std::min(kPiece, remaining_);
        // An empty literal_ means filler, or an empty body, for which size is 0 and the piece is
        // empty as well.
        std::string plain = literal_.empty() ? std::string(size, filler_) : literal_.substr(offset_, size);
        offset_ += size;
        remaining_ -= size;
        if (!gzip_) {
            piece = std::move(plain);
            return remaining_ > 0;
        }
        stream_.next_in = reinterpret_cast<Bytef*>(plain.data());
        stream_.avail_in = static_cast<uInt>(plain.size());
        // Only the last piece finishes the stream. Earlier ones let deflate keep data back, so a
        // call may add nothing to the piece.
        const int flush = remaining_ > 0 ? Z_NO_FLUSH : Z_FINISH;
        char out[1u << 16];
        // A completely filled buffer means deflate may have more to give; space left over means it
        // has taken all of plain, which must happen before plain goes out of scope. Output is
        // appended here, so the caller has to pass an empty piece.
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(out);
            stream_.avail_out = sizeof out;
            deflate(&stream_, flush);
            piece.append(out, sizeof out - stream_.avail_out);
        } while (stream_.avail_out == 0);
        return remaining_ > 0;
    }

    // Bytes handed to the client so far, after compression. SendMade's provider keeps this count;
    // Next does not touch it.
    std::size_t sent = 0;

private:
    // Has to stay declared before remaining_, whose initializer reads its size.
    std::string literal_;
    std::size_t offset_ = 0;
    std::size_t remaining_;
    char filler_;
    bool gzip_;
    // Zeroed because deflateInit2 reads the allocator fields, where null selects zlib's own
    // allocator.
    z_stream stream_{};
};

}  // namespace

// Holds the whole state of a running server. Certificates, port and baseUrl are set in the
// constructor before the listening thread starts and do not change afterwards, so handlers read
// them without a lock.
struct ContentServer::Impl {
    using Handler = std::function<Response(const RecordedRequest&)>;

    Options options;
    CertificateAuthority ca;
    std::optional<CertificateAuthority> intermediate;
    IssuedCertificate leaf;
    fs::path tempDir;
    fs::path caFile;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::string baseUrl;

    // Guards stopping, held, the routes, the directories, the records and the id counter. It is
    // not recursive, so no code holding it may call a public method that locks it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    int held = 0;  // answers waiting out a delay or held without an answer
    std::map<std::string, Handler> routes;
    struct Directory {
        std::string prefix;
        fs::path dir;
        std::string serverUrl;  // what "${server}" reads as; empty: baseUrl
    };
    std::vector<Directory> directories;  // longest prefix first
    std::vector<RecordedRequest> requests;
    std::vector<RecordedRequest> serverRequests;  // OPTIONS *
    std::vector<std::uint64_t> requestIds;        // ascending, parallel to requests
    // Is not reset when the records are cleared, so an id never comes to mean a different request.
    std::uint64_t nextRequestId = 1;

    explicit Impl(Options opts) : options(std::move(opts)) {
        CertificateRequest requestOptions;
        requestOptions.dnsNames = options.dnsNames;
        // Emptied so that includeLoopbackIp alone decides whether the address is in the
        // certificate.
        requestOptions.ipAddresses.clear();
        if (options.includeLoopbackIp) requestOptions.ipAddresses.push_back("127.0.0.1");
        // With the default options this is "localhost"; the address stands in when there are no
        // DNS names.
        requestOptions.commonName = !requestOptions.dnsNames.empty() ? requestOptions.dnsNames.front() : "127.0.0.1";
        if (options.withIntermediate) {
            intermediate.emplace(ca.MakeIntermediate("Kestro Test Intermediate CA"));
            leaf = intermediate->Issue(requestOptions);
        } else {
            leaf = ca.Issue(requestOptions);
        }

        tempDir = MakeTempDirectory();
        caFile = tempDir / "ca.pem";
        // Holds the top CA even when an intermediate signs the leaf, and is written for a
        // plain-http server too.
        WritePem(caFile, ca.pem());

        if (options.plainHttp) {
            server = std::make_unique<httplib::Server>();
        } else {
            auto tls = std::make_unique<httplib::SSLServer>(leaf.cert.get(), leaf.key.get());
            if (!tls->is_valid()) throw std::runtime_error("ContentServer: the TLS server did not set up");
            // Sends the intermediate in the handshake, so a client that knows only the CA in
            // caFile can complete the chain. The add1 form takes its own reference, and
            // intermediate keeps its own.
            if (intermediate) SSL_CTX_add1_chain_cert(tls->ssl_context(), intermediate->cert());
            server = std::move(tls);
        }

        // Enough workers for many parallel (delayed or held) requests.
        server->new_task_queue = [] { return new httplib::ThreadPool(64); };
        // Connections are kept for further requests, as public servers do; an idle one holds
        // the server's shutdown for at most the keep-alive time.
        server->set_keep_alive_max_count(100000);
        server->set_keep_alive_timeout(1);
        // Headers and body go out as separate writes: without this a kept-alive connection
        // waits for the client's delayed acknowledgement on every answer.
        server->set_tcp_nodelay(true);
        // These limits apply to a single wait on the socket, so a client that stalls cannot occupy
        // a worker for long.
        server->set_read_timeout(2, 0);
        server->set_write_timeout(2, 0);
        server->set_payload_max_length(256u << 20);

        auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res, req.body); };
        // Bodies are read raw: the library's own reading caps form-encoded bodies at 8 KiB.
        auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
            std::string body;
            reader([&body](const char* data, size_t length) {
                body.append(data, length);
                return true;
            });
            Handle(req, res, body);
        };
        // The library's router accepts any path and leaves the choice to Handle. That is why
        // routes and directories can be added or replaced while the server is running.
        const std::string any = ".*";
        server->Get(any, handler);
        server->Post(any, withBody);
        server->Put(any, withBody);
        server->Patch(any, withBody);
        server->Delete(any, withBody);
        server->Delete(any, handler);  // a DELETE without a body takes the plain route
        server->Options(any, handler);

        // The library listens with a backlog of 5: a burst of parallel connects overflows it and
        // the dropped ones retry a second later. Raise it on the same socket after binding.
        int listenSocket = -1;
        server->set_socket_options([&listenSocket](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            // Keeps the first socket the library sets up, for the listen call after binding.
            if (listenSocket < 0) listenSocket = sock;
        });
        // A requested port is taken or the constructor throws; it does not fall back to a free
        // one.
        if (options.port > 0) {
            if (!server->bind_to_port("127.0.0.1", options.port))
                throw std::runtime_error("port " + std::to_string(options.port) + " on 127.0.0.1 is in use");
            port = options.port;
        } else {
            port = server->bind_to_any_port("127.0.0.1");
        }
        if (port <= 0) throw std::runtime_error("ContentServer: cannot bind a port on 127.0.0.1");
        if (listenSocket >= 0) ::listen(listenSocket, SOMAXCONN);
        // The earlier callback refers to the local listenSocket, so it is replaced before that
        // variable goes out of scope.
        server->set_socket_options([](socket_t) {});
        baseUrl = (options.plainHttp ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(port);
        thread = std::thread([this] { server->listen_after_bind(); });
        // Polls for at least five seconds in steps of a millisecond, so that callers can connect
        // as soon as the constructor returns.
        for (int i = 0; i < 5000 && !server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!server->is_running()) {
            // The destructor does not run when a constructor throws, and destroying a joinable
            // std::thread ends the process, so the thread is joined here first.
            Stop();
            throw std::runtime_error("ContentServer: the server did not start");
        }
    }

    ~Impl() {
        // Must come first: handlers use the other members until the thread is joined.
        Stop();
        std::error_code ec;
        fs::remove_all(tempDir, ec);
    }

    void Stop() {
        {
            // Set under the mutex so that a handler which has just checked stopping, but is not
            // yet waiting, cannot miss the notification.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();  // delayed and held handlers return now
        server->stop();
        // The joinable check lets Stop be called again, or before the thread exists.
        if (thread.joinable()) thread.join();
    }

    // Runs on the library's worker threads, several at a time. A request is recorded before it is
    // answered, so it shows up in Requests with status 0 while its answer is delayed or held. The
    // id ties the later NoteAnswer and NoteRefusal calls to that record.
    void Handle(const httplib::Request& req, httplib::Response& res, const std::string& body) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        recorded.clientPort = req.remote_port;
        for (const auto& [name, value] : req.headers) {
            if (IsServerAddedHeader(name)) continue;
            // A repeated header arrives as separate entries; they are joined in order, so "a" and
            // "b" are recorded as "a, b".
            auto [it, inserted] = recorded.headers.emplace(name, value);
            if (!inserted) it->second += ", " + value;
        }
        recorded.body = body;
        if (req.method == "OPTIONS" && req.target == "*") {
            // About the server itself, as a client warming a connection asks: kept apart.
            std::lock_guard lock(mutex);
            serverRequests.push_back(std::move(recorded));
            res.status = 204;
            return;
        }
        // Taken from the raw target, so percent escapes in the query stay as they are.
        if (const auto mark = req.target.find('?'); mark != std::string::npos)
            recorded.query = req.target.substr(mark + 1);
        // Checks both forms, because a NUL can be literal or written as "%00" in the target.
        recorded.refusal = NulRefusal(req.target, req.path);

        Handler handler;
        std::uint64_t id = 0;
        // A copy, because ServeDirectory may rearrange the list once the lock is released.
        std::optional<Directory> directory;
        {
            std::lock_guard lock(mutex);
            requests.push_back(recorded);
            // Appended under the same lock as the record, which keeps the ids ascending and at the
            // same index as their requests.
            requestIds.push_back(id = nextRequestId++);
            // A refused name gets neither handler nor directory and so ends in the 404 below. An
            // exact route wins over a directory.
            if (!recorded.refusal.empty()) {
            } else if (auto it = routes.find(recorded.path); it != routes.end()) {
                handler = it->second;
            } else {
                for (const auto& entry : directories) {
                    const auto& prefix = entry.prefix;
                    // The character after the prefix must be a slash: "/content" covers
                    // "/content/a.json" but not "/contents/a.json", nor "/content" itself. The
                    // prefix "/" already ends in one.
                    if (recorded.path.size() > prefix.size() && recorded.path.compare(0, prefix.size(), prefix) == 0 &&
                        (recorded.path[prefix.size()] == '/' || prefix.ends_with('/'))) {
                        directory = entry;
                        // The first match is the most specific one, since the list runs from the
                        // longest prefix to the shortest.
                        break;
                    }
                }
            }
        }

        Response response;
        if (handler) {
            // Called without the lock, so a handler may use the server's public methods, and a
            // slow one does not block other requests.
            response = handler(recorded);
        } else if (const std::string variant = LanguageVariantPath(recorded.path, recorded.query);
                   directory && !variant.empty() && FromDirectory(id, *directory, variant, response)) {
        } else if (directory && FromDirectory(id, *directory, recorded.path, response)) {
        } else {
            // Unknown, refused and unreadable paths look alike to the client; only the record
            // tells a refusal apart.
            response.status = 404;
            response.body = "Not Found";
            response.contentType = "text/plain";
        }

        if (response.delayMs > 0) {
            std::unique_lock lock(mutex);
            ++held;
            // Waiting releases the mutex. A stop ends the delay early, and the answer then
            // continues as usual.
            wake.wait_for(lock, std::chrono::milliseconds(response.delayMs), [this] { return stopping; });
            --held;
        }
        if (response.neverAnswer) {
            {
                std::unique_lock lock(mutex);
                ++held;
                wake.wait(lock, [this] { return stopping; });
                --held;
            }
            // Close without an answer: the response written after this goes nowhere.
            if (req.ssl) ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
            res.status = 503;
            return;
        }

        res.status = response.status;
        for (const auto& [name, value] : response.headers) res.set_header(name, value);
        if (response.generatedBytes > 0 || response.gzip) {
            SendMade(id, response, res);
            return;
        }
        // A cut-off body of 10 bytes counts 5; one of 0 or 1 bytes counts 0. This matches what the
        // provider below writes.
        const std::size_t sent = response.cutOff ? std::max<std::size_t>(response.body.size(), 1) / 2
                                                 : response.body.size();
        // Noted before sending, because the library writes the body only after Handle has
        // returned.
        NoteAnswer(id, response.status, sent);
        if (response.cutOff) {
            // An empty body is replaced by one byte so that there is a length to announce and fall
            // short of.
            auto body = std::make_shared<std::string>(response.body.empty() ? std::string("x") : response.body);
            res.set_content_provider(body->size(), response.contentType,
                                     [body](size_t, size_t, httplib::DataSink& sink) {
                                         const std::size_t half = body->size() / 2;
                                         if (half > 0) sink.write(body->data(), half);
                                         return false;  // the connection closes here
                                     });
        } else {
            SendWhole(req, response, res);
        }
    }

    // A whole answer, with its length: the library compresses only bodies it is handed as text,
    // so compressing, or not, stays this server's choice.
    static void SendWhole(const httplib::Request& req, const Response& response, httplib::Response& res) {
        // A response that already names its encoding must not be compressed a second time. The
        // name is lowered because the header map distinguishes case.
        const bool encoded = std::any_of(response.headers.begin(), response.headers.end(), [](const auto& header) {
            std::string name = header.first;
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            return name == "content-encoding";
        });
        if (response.body.empty() || encoded || !IsCompressible(response.contentType)) {
            res.set_content(response.body, response.contentType);
            return;
        }
        std::optional<std::string> compressed = AcceptsGzip(req) ? Gzip(response.body) : std::nullopt;
        // Set even when the plain body is sent, so that a cache does not give one client's form to
        // another that accepts different encodings.
        res.set_header("Vary", "Accept-Encoding");
        if (compressed) res.set_header("Content-Encoding", "gzip");
        // Shared with the provider, which runs after this function's locals are gone.
        auto body = std::make_shared<std::string>(compressed ? std::move(*compressed) : response.body);
        res.set_content_provider(body->size(), response.contentType,
                                 [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(body->data() + offset, length);
                                 });
    }

    // A generated or compressed body, made piece by piece while the client reads it; the
    // record's bytes count what was sent (compressed) once the answer ends.
    void SendMade(std::uint64_t id, const Response& response, httplib::Response& res) {
        // Shared because the provider is copied into std::function objects, while a BodyMaker
        // cannot be copied.
        auto body = std::make_shared<BodyMaker>(response);
        NoteAnswer(id, response.status, 0);
        const bool chunked = response.gzip || response.chunked;
        // Captures id and status by value, since response is a local of Handle and is gone when
        // the library calls this. Each call sends one piece and updates the record, so the record
        // grows during the transfer.
        auto provider = [this, id, status = response.status, body, chunked](size_t, httplib::DataSink& sink) {
            std::string piece;
            const bool more = body->Next(piece);
            // An empty piece is not written: deflate may have taken its input without giving
            // output yet. A failed write marks the record as ended and closes the answer.
            if (!piece.empty() && !sink.write(piece.data(), piece.size())) {
                NoteAnswer(id, status, body->sent, true);
                return false;
            }
            body->sent += piece.size();
            NoteAnswer(id, status, body->sent, !more);
            if (!more && chunked) sink.done();  // a body of announced length ends by itself
            return true;
        };
        if (response.gzip) res.set_header("Content-Encoding", "gzip");
        if (chunked) {
            res.set_chunked_content_provider(response.contentType, provider);
        } else {
            // Reached only without gzip, so generatedBytes is above zero and is the exact length.
            // The offset goes unused because BodyMaker keeps its own position.
            res.set_content_provider(
                response.generatedBytes, response.contentType,
                [provider](size_t offset, size_t, httplib::DataSink& sink) { return provider(offset, sink); });
        }
    }

    void NoteRefusal(std::uint64_t id, const std::string& refusal) {
        std::lock_guard lock(mutex);
        // The ids are ascending, so a binary search finds the record. If ids 7 and 8 remain after
        // a clear, a late note for 5 lands on 7, does not match and is dropped.
        const auto it = std::lower_bound(requestIds.begin(), requestIds.end(), id);
        if (it != requestIds.end() && *it == id)
            requests[static_cast<std::size_t>(it - requestIds.begin())].refusal = refusal;
    }

    // Fills in what the server answered, unless the record was cleared meanwhile.
    void NoteAnswer(std::uint64_t id, int status, std::size_t bytes, bool ended = false) {
        std::lock_guard lock(mutex);
        const auto it = std::lower_bound(requestIds.begin(), requestIds.end(), id);
        if (it == requestIds.end() || *it != id) return;
        auto& recorded = requests[static_cast<std::size_t>(it - requestIds.begin())];
        recorded.status = status;
        recorded.bytes = bytes;
        // Once set it stays set, whatever a later call passes.
        recorded.ended = recorded.ended || ended;
    }

    bool FromDirectory(std::uint64_t id, const Directory& directory, const std::string& path, Response& out) {
        // With the prefix "/content", "/content/a.json" becomes "/a.json"; FindServedFile drops
        // the leading slash.
        const ServedFile served = FindServedFile(directory.dir, path.substr(directory.prefix.size()));
        if (!served.refusal.empty()) NoteRefusal(id, served.refusal);
        // Nothing is written to out until the file has been found and read, so the caller can try
        // another path after false.
        if (served.file.empty()) return false;
        const fs::path& file = served.file;
        auto body = ServedFileBody(file, directory.serverUrl.empty() ? baseUrl : directory.serverUrl);
        if (!body) return false;
        out.body = std::move(*body);
        out.status = 200;
        out.contentType = ContentTypeFor(file);
        out.headers["Accept-Ranges"] = "bytes";
        return true;
    }
};

std::optional<std::string> ServedFileBody(const std::filesystem::path& file, const std::string& serverUrl) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (IsTemplatedText(file)) ReplaceAll(body, "${server}", serverUrl);
    return body;
}

ContentServer::ContentServer() : ContentServer(Options{}) {}

ContentServer::ContentServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Defined here, where Impl is complete, as destroying the unique_ptr requires.
ContentServer::~ContentServer() = default;

std::string ContentServer::baseUrl() const { return impl_->baseUrl; }

int ContentServer::port() const { return impl_->port; }

int ContentServer::HeldAnswers() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->held;
}

const std::filesystem::path& ContentServer::caFile() const { return impl_->caFile; }

void ContentServer::Serve(const std::string& path, Response response) {
    // The response is stored inside the handler and each request gets its own copy.
    ServeHandler(path, [response = std::move(response)](const RecordedRequest&) { return response; });
}

void ContentServer::ServeText(const std::string& path, const std::string& body, int status,
                              const std::string& contentType) {
    Response response;
    response.status = status;
    response.body = body;
    response.contentType = contentType;
    Serve(path, std::move(response));
}

void ContentServer::ServeBytes(const std::string& path, const std::vector<unsigned char>& body,
                               const std::string& contentType) {
    Response response;
    response.body.assign(body.begin(), body.end());
    response.contentType = contentType;
    Serve(path, std::move(response));
}

void ContentServer::ServeHandler(const std::string& path, std::function<Response(const RecordedRequest&)> handler) {
    std::lock_guard lock(impl_->mutex);
    // Replaces an earlier route for the same path; a request already under way finishes with its
    // copy of the old handler.
    impl_->routes[path] = std::move(handler);
}

void ContentServer::ServeRedirect(const std::string& path, const std::string& location, int status) {
    Response response;
    response.status = status;
    response.contentType = "text/plain";
    response.headers["Location"] = location;
    Serve(path, std::move(response));
}

void ContentServer::ServeDirectory(const std::string& prefix, const std::filesystem::path& dir,
                                   const std::string& serverUrl) {
    std::lock_guard lock(impl_->mutex);
    auto& directories = impl_->directories;
    // Trailing slashes go, so "/content/" and "/content" are one entry; a lone "/" stays.
    std::string key = prefix;
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    // Serving a prefix again replaces its directory.
    std::erase_if(directories, [&](const auto& entry) { return entry.prefix == key; });
    directories.push_back({key, dir, serverUrl});
    // Handle relies on this order to find the longest prefix first.
    std::stable_sort(directories.begin(), directories.end(),
                     [](const auto& a, const auto& b) { return a.prefix.size() > b.prefix.size(); });
}

std::vector<RecordedRequest> ContentServer::ServerRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->serverRequests;
}

std::vector<RecordedRequest> ContentServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::vector<RecordedRequest> ContentServer::RequestsFrom(std::size_t first) const {
    std::lock_guard lock(impl_->mutex);
    // Without this check the start iterator would lie past the end. Positions count from the last
    // ClearRequests.
    if (first >= impl_->requests.size()) return {};
    return {impl_->requests.begin() + static_cast<std::ptrdiff_t>(first), impl_->requests.end()};
}

int ContentServer::CountRequests(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                          [&](const RecordedRequest& r) { return r.path == path; }));
}

void ContentServer::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    // Both lists are emptied together to stay parallel. The server requests are kept, and answers
    // still under way no longer find their record.
    impl_->requests.clear();
    impl_->requestIds.clear();
}

}  // namespace kestro::content
