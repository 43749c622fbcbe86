#pragma once
#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

// A small HTTP server on 127.0.0.1 (any free port) for transport tests: it records every request
// and answers from a script. Generic; the back-office fake builds its own answers.
class LoopbackHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        std::string contentType = "application/json";
        int delayMs = 0;   // wait before answering; cut short when the server stops
    };
    struct Request {
        std::string method;
        std::string target;   // raw request target, query included
        std::string version;  // "HTTP/1.1"
        std::vector<std::pair<std::string, std::string>> headers; // as received, name case kept
        QByteArray body;
        // Values of every header of this name, name compared exactly (case counts).
        std::vector<std::string> headerValues(const std::string &exactName) const;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // Answer for one path (without query); other paths get the default answer (404 at start).
    void setAnswer(const std::string &path, const Answer &answer);
    void setDefaultAnswer(const Answer &answer);
    std::vector<Request> requests() const;
    void clearRequests();

private:
    void handle(const std::string &method, const httplib::Request &req, httplib::Response &res);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<std::string, Answer> m_answers;
    Answer m_default;
    std::vector<Request> m_requests;
};
