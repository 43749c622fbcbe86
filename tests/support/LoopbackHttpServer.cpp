/*
 * Runs an HTTP server on its own thread, recording requests and answering them by path. The four
 * registered methods all end in handle(), which picks the answer under the mutex and fills the
 * response after releasing it. Tests change answers and read requests under the same mutex, so
 * both may happen while the server runs.
 */
#include "LoopbackHttpServer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

std::vector<std::string> LoopbackHttpServer::Request::headerValues(const std::string &exactName) const
{
    std::vector<std::string> values;
    for (const auto &[name, value] : headers) {
        if (name == exactName)
            values.push_back(value);
    }
    return values;
}

LoopbackHttpServer::LoopbackHttpServer() : m_server(std::make_unique<httplib::Server>())
{
    m_default.status = 404;
    m_default.body = "not found";
    m_default.contentType = "text/plain";
    // The inner lambda keeps only the pointer, which works because each method name is a string
    // literal.
    const auto handler = [this](const char *method) {
        return [this, method](const httplib::Request &req, httplib::Response &res) { handle(method, req, res); };
    };
    m_server->Get(".*", handler("GET"));
    m_server->Post(".*", handler("POST"));
    m_server->Put(".*", handler("PUT"));
    m_server->Delete(".*", handler("DELETE"));
    m_server->set_keep_alive_max_count(1);
    // Binding before the thread starts makes the port known when the constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("no free port on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits for the listener for at most 500 steps of 10 ms, about 5 s.
    for (int i = 0; i < 500 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // Setting the flag under the mutex keeps a handler from missing the wake-up between
        // testing the flag and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void LoopbackHttpServer::setAnswer(const std::string &path, const Answer &answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path] = answer;
}

void LoopbackHttpServer::setDefaultAnswer(const Answer &answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = answer;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void LoopbackHttpServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

void LoopbackHttpServer::handle(const std::string &method, const httplib::Request &req, httplib::Response &res)
{
    Request seen;
    seen.method = method;
    seen.target = req.target;
    seen.version = req.version;
    for (const auto &[name, value] : req.headers) {
        // The server library adds the peer's addresses as pseudo headers; they were not sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        seen.headers.emplace_back(name, value);
    }
    seen.body = QByteArray(req.body.data(), static_cast<qsizetype>(req.body.size()));
    Answer answer;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Recorded before any delay, so a test can see the request while its client still waits.
        m_requests.push_back(seen);
        // The path has no query: /a?x=1 gets the answer for /a, while target keeps the full text.
        const auto it = m_answers.find(req.path);
        answer = it != m_answers.end() ? it->second : m_default;
        // The wait releases the mutex, so other requests and the tests' own calls go on meanwhile.
        if (answer.delayMs > 0)
            m_stopped.wait_for(lock, std::chrono::milliseconds(answer.delayMs), [this] { return m_stopping; });
    }
    res.status = answer.status;
    // The explicit size keeps zero bytes inside the body.
    res.set_content(std::string(answer.body.constData(), static_cast<size_t>(answer.body.size())),
                    answer.contentType.c_str());
}
