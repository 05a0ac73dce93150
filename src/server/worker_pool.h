#pragma once
// A fixed set of threads, started together and joined together, taking jobs in their order.
// A job that ends at once never leaves a thread to be cleaned up after it: no thread is made or
// detached per job.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillstack {

class WorkerPool {
 public:
  explicit WorkerPool(size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The job runs on the first thread free; after `stop` it is dropped.
  void post(std::function<void()> job);
  // Lets the jobs posted so far end, then ends and joins every thread.
  void stop();
  size_t threads() const { return threads_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quillstack
