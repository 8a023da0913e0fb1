// The web worker's timer (see kit_worker_page.cpp). Linked into the module
// with --js-library; runs on the page's one thread.
mergeInto(LibraryManager.library, {
  web_kit_start_worker: function(pass, periodMs) {
    var run = getWasmTableEntry(pass);
    var timer = setInterval(function() {
      run();
    }, periodMs);
    addOnExit(function() {
      clearInterval(timer);
    });
  },
});
