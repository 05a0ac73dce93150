// Second start: what the first start left in local storage.
return { kept: localStorage.getItem('quillstack-window-test') };
