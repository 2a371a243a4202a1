// The program's own fetcher (the framework's web stream) against a server on
// the loopback interface of this machine, never a network: the body and status
// it hands back, the bound on the body, giving up on a silent server, and
// cancellation from another thread.

#include <gtest/gtest.h>

#include "common/GuiTestSupport.h"
#include "mainwindow/UpdateFeed.h"
#include "mainwindow/UpdateFetch.h"

#include <atomic>
#include <memory>
#include <thread>

namespace
{
    // Answers one request on 127.0.0.1 with a prepared answer, or never answers.
    class LoopbackFeedServer
    {
    public:
        // Port 0 lets the system pick a free port, bound on the loopback address only. The serving
        // thread starts only when listening succeeded, so a failed bind shows as listening being
        // false. Passing answers as false makes a server that reads the request and never replies.
        explicit LoopbackFeedServer (juce::String answerToSend, bool answers = true)
            : answer (std::move (answerToSend)), answering (answers)
        {
            listening = listener.createListener (0, "127.0.0.1");

            if (listening)
                thread = std::thread ([this] { serve(); });
        }

        // stopping is set before the listener closes, so every loop in serve sees it within one 50
        // ms wait or 20 ms sleep and returns; the join then waits for that thread before the
        // members it uses are destroyed.
        ~LoopbackFeedServer()
        {
            stopping = true;
            listener.close();

            if (thread.joinable())
                thread.join();
        }

        // The port is the one the system bound; the path and the query d=1 are what the request
        // line is checked against.
        juce::URL address() const
        {
            return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/updates.xml")
                       .withParameter ("d", "1");
        }

        bool listening = false;
        // Atomic because the serving thread sets it while a test polls it from its own thread.
        std::atomic<bool> sawRequest { false };
        // Written only by the serving thread before it sends anything, so a test reads it after
        // the answer has come back.
        juce::String request;

    private:
        void serve()
        {
            // Only one connection is served; null comes back when the listener closes before a
            // client connects.
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                return;

            char buffer[4096];
            // Reads until the blank line that ends the headers; the request is a GET with no body,
            // so this is all of it.
            while (! request.contains ("\r\n\r\n") && ! stopping)
            {
                // Any result other than ready, including a time-out, loops back, so stopping is
                // looked at about every 50 ms.
                if (connection->waitUntilReady (true, 50) != 1)
                    continue;

                // A non-blocking read takes whatever has arrived, up to the buffer's size; zero or
                // less means the client closed or the read failed.
                const auto numRead = connection->read (buffer, (int) sizeof (buffer), false);
                if (numRead <= 0)
                    break;

                request += juce::String::fromUTF8 (buffer, numRead);
            }

            sawRequest = true;

            // What the socket takes at once; a client that reads on gets the rest.
            const auto* toSend = answer.toRawUTF8();
            auto left = (int) answer.getNumBytesAsUTF8();

            // A write may take only part of the answer, so the pointer and count advance by what
            // went out. A 256 KiB answer to a client that stopped at its bound leaves bytes
            // unsent, and the loop below then holds the connection.
            while (answering && left > 0 && ! stopping)
            {
                if (connection->waitUntilReady (false, 50) != 1)
                    continue;

                const auto written = connection->write (toSend, left);
                if (written <= 0)
                    break;

                toSend += written;
                left -= written;
            }

            // A silent server, and one whose client stopped reading, keep the
            // connection open until the test ends.
            while (! stopping && (! answering || left > 0))
                juce::Thread::sleep (20);
        }

        juce::String answer;
        bool answering;
        std::atomic<bool> stopping { false };
        juce::StreamingSocket listener;
        std::thread thread;
    };

    // The reason phrase is "OK" for 200 and "Not Found" for any other status; Content-Length
    // counts the body's UTF-8 bytes.
    juce::String httpAnswer (int status, const juce::String& body)
    {
        return "HTTP/1.1 " + juce::String (status) + (status == 200 ? " OK" : " Not Found") + "\r\nContent-Type: text/xml\r\n"
               + "Content-Length: " + juce::String ((int) body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    // A fresh cancellation that nothing triggers, so the fetch ends only on completion, the bound
    // or the time-out.
    UpdateFeedFetcher::Response fetchFrom (LoopbackFeedServer& server, int timeoutMs, size_t maxBytes)
    {
        FetchCancellation cancellation;
        return UpdateFeedFetcher::getFrameworkFetcher()->fetch (server.address(), timeoutMs, maxBytes, cancellation);
    }
}

TEST (UpdateFetch, TheFrameworkFetcherHandsBackStatusAndBody)
{
    const juce::String feed ("<Updates><Products><P name=\"Pulsewright\" ver=\"1.7.0\"/></Products></Updates>");

    {
        LoopbackFeedServer server (httpAnswer (200, feed));
        ASSERT_TRUE (server.listening);

        const auto response = fetchFrom (server, 5000, updatefeed::maxFeedBytes);
        EXPECT_TRUE (response.connected);
        EXPECT_EQ (response.statusCode, 200);
        EXPECT_TRUE (response.complete);
        EXPECT_EQ (response.body.toString(), feed);
        // The request line shows the path and query sent unchanged over HTTP/1.1.
        EXPECT_TRUE (server.request.startsWith ("GET /updates.xml?d=1 HTTP/1.1\r\n")) << server.request;
        // The same response passes the feed's own acceptance check, end to end.
        EXPECT_NE (updatefeed::acceptFetchedFeed (response.statusCode, response.complete, response.body), nullptr);
    }

    {
        LoopbackFeedServer server (httpAnswer (404, feed));
        const auto response = fetchFrom (server, 5000, updatefeed::maxFeedBytes);
        EXPECT_TRUE (response.connected);
        EXPECT_EQ (response.statusCode, 404);
        EXPECT_EQ (updatefeed::acceptFetchedFeed (response.statusCode, response.complete, response.body), nullptr);
    }
}

TEST (UpdateFetch, ARefusedConnectionIsNoAnswer)
{
    int port = 0;
    {
        // The listener lives only in this scope, so its port is known but nothing listens on it
        // when the fetch runs.
        juce::StreamingSocket closed;
        ASSERT_TRUE (closed.createListener (0, "127.0.0.1"));
        port = closed.getBoundPort();
    }

    // Nothing listens on the port any more.
    FetchCancellation cancellation;
    const juce::URL address ("http://127.0.0.1:" + juce::String (port) + "/updates.xml");
    const auto response = UpdateFeedFetcher::getFrameworkFetcher()->fetch (address, 5000, 1000, cancellation);
    EXPECT_FALSE (response.connected);
    EXPECT_EQ (response.body.getSize(), (size_t) 0);
}

TEST (UpdateFetch, TheFrameworkFetcherStopsReadingPastTheBound)
{
    const auto body = juce::String::repeatedString ("<a/>", 64 * 1024);   // 256 KiB
    LoopbackFeedServer server (httpAnswer (200, "<r>" + body + "</r>"));
    ASSERT_TRUE (server.listening);

    const auto response = fetchFrom (server, 5000, 1000);
    EXPECT_TRUE (response.connected);
    // complete is false for a body cut at the bound, which acceptFetchedFeed refuses like any
    // cut-short body.
    EXPECT_FALSE (response.complete);
    EXPECT_GT (response.body.getSize(), (size_t) 1000);
    EXPECT_LT (response.body.getSize(), (size_t) 64 * 1024) << "the rest was never read";
}

TEST (UpdateFetch, TheFrameworkFetcherGivesUpOnASilentServerAndWhenCancelled)
{
    {
        LoopbackFeedServer server ({}, false);
        ASSERT_TRUE (server.listening);

        // With a short time-out the request ends by itself.
        const auto response = fetchFrom (server, 1000, 1000);
        EXPECT_TRUE (server.sawRequest);
        // Either the connection failed or the body never completed; both leave no feed.
        EXPECT_FALSE (response.connected && response.complete);
    }

    {
        // With the program's time-out, a cancellation from another thread ends it.
        LoopbackFeedServer server ({}, false);
        // Runs the fetch on its own thread with the program's time-out, which has to outlast the
        // waits below for the cancellation to be what ends it.
        auto fetch = BackgroundFetch::start (UpdateFeedFetcher::getFrameworkFetcher(), server.address(),
                                             updatefeed::fetchTimeoutMs, 1000, nullptr);

        // Waits until the server holds the request, so the fetch is in flight when it is
        // cancelled.
        ASSERT_TRUE (guitest::runUntil ([&server] { return server.sawRequest.load(); }, 5000));
        EXPECT_FALSE (fetch->hasEnded());

        fetch->cancel();
        EXPECT_TRUE (guitest::runUntil ([&fetch] { return fetch->hasEnded(); }, 5000));
        // A cancelled fetch hands back no response at all, not an empty one.
        EXPECT_FALSE (fetch->takeResponse().has_value());
        EXPECT_TRUE (guitest::runUntil ([] { return BackgroundFetch::getNumRunning() == 0; }));
    }
}
