/*
 * Queues completed rows with their repeat counts and pumps the parser only until a row is ready,
 * holding any exception until the queue has drained.
 */
#include "workbook/row_pump.h"

#include <utility>

namespace workbook {

void RowQueue::Push(Row row, std::uint32_t repeat) {
  if (repeat > 0) entries_.push_back({std::move(row), repeat});
}

void RowQueue::Pop(Row& row) {
  Entry& front = entries_.front();
  // Example: index 5 repeated 3 times gives 5, 6, 7; the last is moved out.
  if (--front.left == 0) {
    row = std::move(front.row);
    entries_.pop_front();
  } else {
    row = front.row;
    ++front.row.index;
  }
}

void RowPump::Start(std::unique_ptr<XmlParser> stream) {
  stream_ = std::move(stream);
  Fill();
}

bool RowPump::Next(Row& row) {
  Fill();
  if (queue_.empty()) {
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return false;
  }
  queue_.Pop(row);
  return true;
}

void RowPump::Fill() {
  try {
    while (queue_.empty() && !error_ && stream_->Pump()) {
    }
  } catch (...) {
    error_ = std::current_exception();
  }
}

}  // namespace workbook
