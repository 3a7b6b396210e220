#pragma once
// File dialogs for tests: each dialog takes the next scripted answer (an empty answer is a cancel)
// and writes down what it was asked.
#include <deque>
#include <string>
#include <vector>

#include "platform/FileDialogs.h"

namespace tallisk::platform {

class HeadlessFileDialogs final : public FileDialogs {
public:
    HeadlessFileDialogs() { SlotOf<FileDialogs>().installed = this; }
    ~HeadlessFileDialogs() override { SlotOf<FileDialogs>().installed = nullptr; }
    HeadlessFileDialogs(const HeadlessFileDialogs&) = delete;
    HeadlessFileDialogs& operator=(const HeadlessFileDialogs&) = delete;

    std::vector<std::string> Open(const FileDialogRequest& request) override {
        asked.push_back(request);
        return Next();
    }
    std::string Save(const FileDialogRequest& request, std::int32_t& filterIndex) override {
        asked.push_back(request);
        if (!filterAnswers.empty()) {
            filterIndex = filterAnswers.front();
            filterAnswers.pop_front();
        }
        std::vector<std::string> files = Next();
        return files.empty() ? std::string() : files.front();
    }

    std::deque<std::vector<std::string>> answers;
    // The filter entries the save dialogs choose, in turn (none: the one shown first).
    std::deque<std::int32_t> filterAnswers;
    std::vector<FileDialogRequest> asked;

private:
    std::vector<std::string> Next() {
        if (answers.empty()) return {};
        std::vector<std::string> files = std::move(answers.front());
        answers.pop_front();
        return files;
    }
};

}  // namespace tallisk::platform
